// One poll's own work with 10 live holds: gathering (hold files read from disk, the sleep setting and
// lid from a scripted switch instead of child processes), applying on the main thread, the status
// document and its atomic write.
#include "agent/HoldsStore.h"
#include "app/Controller.h"
#include "system/Prefs.h"
#ifdef __linux__
#include "linux/PlistPreferences.h"
#endif
#include "tests/support/FakeActivity.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FakeSleepSwitch.h"
#include "tests/support/FakeUrlOpener.h"
#include "tests/support/ManualQueue.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

// store: the preferences the poll reads; the fake one unless a real store is given.
void pollWithTenHolds(benchmark::State& state, owl::PreferencesStore* store) {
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
    const owl::Platform& p = fake.platform;
    owl::Platform platform{p.loop,
                           p.clock,
                           p.notifications,
                           p.copies,
                           p.shell,
                           p.tools,
                           p.hotkeys,
                           p.power,
                           p.network,
                           p.admin,
                           store ? *store : p.preferences,
                           p.notices,
                           p.screens,
                           p.sounds,
                           p.localTime};
    owl::Controller controller(owl::ControllerParts{
        platform, machine, work, activity, browser, files, owl::MenuParts{}, owl::UpkeepParts{}, {}});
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
void BM_PollWithTenHolds(benchmark::State& state) {
    pollWithTenHolds(state, nullptr);
}
BENCHMARK(BM_PollWithTenHolds)->Unit(benchmark::kMicrosecond);

#ifdef __linux__
// The same with the preferences file the app really reads, the guards and a timer in it.
void BM_PollWithTenHoldsAndThePlistStore(benchmark::State& state) {
    owl::test::TempDir prefs;
    owl::PlistPreferences store(prefs.path());
    owl::Prefs::setBatteryGuard(store, true);
    owl::Prefs::setOfflineGuard(store, true);
    owl::Prefs::setEnabledMarker(store, owl::EnabledMarker{1'750'000'000.0, std::string("cli")});
    owl::Prefs::setSetupShown(store, true);
    pollWithTenHolds(state, &store);
}
BENCHMARK(BM_PollWithTenHoldsAndThePlistStore)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
