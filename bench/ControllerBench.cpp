// One poll's own work with 10 live holds: gathering (hold files read from disk, the sleep setting and
// lid from a scripted switch instead of child processes), applying on the main thread, the status
// document and its atomic write.
#include "agent/HoldsStore.h"
#include "app/Controller.h"
#include "tests/support/FakeActivity.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FakeSleepSwitch.h"
#include "tests/support/FakeUrlOpener.h"
#include "tests/support/ManualQueue.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

void BM_PollWithTenHolds(benchmark::State& state) {
    owl::test::TempDir dir;
    owl::test::FakePlatform fake;
    owl::test::FakeSleepSwitch machine;
    owl::test::ManualQueue work;
    owl::test::FakeActivity activity;
    owl::test::FakeUrlOpener browser;
    fake.power.battery(80, true);
    machine.disabled = true;
    const owl::ControllerFiles files{dir.path(), dir / "holds", dir / "status.json"};
    for (int i = 0; i < 10; ++i) {
        owl::Hold hold;
        hold.id = "session-" + std::to_string(i);
        hold.name = "agent " + std::to_string(i);
        hold.pid = ::getpid();
        hold.since = fake.clock.now() - 100 - i;
        hold.until = fake.clock.now() + 3600;
        owl::Holds::write(hold, files.holds);
    }
    owl::Controller controller(owl::ControllerParts{
        fake.platform, machine, work, activity, browser, files, owl::MenuParts{}, owl::UpkeepParts{}, {}});
    controller.pollNow();
    work.runAll();
    fake.loop.drain();
    work.runAll();
    for (auto _ : state) {
        controller.pollNow();
        work.runAll();     // gather
        fake.loop.drain(); // apply
        work.runAll();     // status write
        fake.loop.drain();
    }
    if (controller.holds().size() != 10) {
        state.SkipWithError("the holds did not stay alive");
    }
}
BENCHMARK(BM_PollWithTenHolds)->Unit(benchmark::kMicrosecond);

} // namespace
