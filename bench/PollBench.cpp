// The whole poll as the headless agent runs it: the epoll loop, the real readers (holder record, lid,
// logind's settings, battery, heat, displays, routing table, hold files) over a fixture tree,
// gathered on the loop's thread, the menu model, the preferences file and, when it changed, the
// status file; and once as the tray app gathers, with the hop to the work thread and back. Time is
// the process's CPU, all threads together, per poll.
#include "agent/HoldsStore.h"
#include "app/Controller.h"
#include "linux/DefaultGateway.h"
#include "linux/EpollLoop.h"
#include "linux/HeadlessDesktop.h"
#include "linux/HeadlessStatusItem.h"
#include "linux/HelperSettings.h"
#include "linux/InProcessSleepSwitch.h"
#include "linux/LinuxSensors.h"
#include "linux/LocaleTime.h"
#include "linux/PlistPreferences.h"
#include "linux/SleepHolder.h"
#include "linux/SystemClock.h"
#include "system/Prefs.h"
#include "system/WorkQueue.h"
#include "tests/support/FakeActivity.h"
#include "tests/support/FakeInhibitors.h"
#include "tests/support/FakeLoginSwitch.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FakeScreenKeeper.h"
#include "tests/support/FakeSleepSwitch.h"
#include "tests/support/FakeUrlOpener.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/SysfsFixtures.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <sys/time.h>
#include <unistd.h>

namespace {

// The host's files: a notebook on battery with the lid open, kept awake by the root holder (this
// process stands in for it).
struct HostTree {
    HostTree() {
        auto tree = owl::test::withSupplyEvents(owl::test::notebookDischarging());
        tree["proc/acpi/button/lid/LID0/state"] = "state:      open\n";
        tree["etc/systemd/logind.conf"] = "[Login]\nHandleLidSwitch=suspend\n";
        tree["proc/net/route"] =
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n";
        owl::test::writeTree(dir.path(), tree);
        settings.hostRoot = dir.path();
        settings.stateFolder = dir / "run/owlstay";
        std::filesystem::create_directories(settings.stateFolder);
        const auto self = owl::readProcStat(::getpid());
        owl::test::writeFile(settings.stateFolder + "/holder",
                             owl::holderRecordText({::getpid(), self ? self->startTime : 0}));
    }
    owl::test::TempDir dir;
    owl::HelperSettings settings;
};

// The agent's loop, counting what the work thread hands back to it, so a poll can be waited for
// without adding hops of its own: a steady poll hands back one task (its gathering), a poll that
// writes the status a second (the write's report).
class CountingLoop final : public owl::Loop {
public:
    void post(Task task) override {
        inner_.post([this, task = std::move(task)] {
            task();
            if (++ran_ >= wanted_) {
                inner_.quit(0);
            }
        });
    }
    TimerId postAfter(double seconds, Task task) override {
        return inner_.postAfter(seconds, std::move(task));
    }
    TimerId repeat(double seconds, Task task) override { return inner_.repeat(seconds, std::move(task)); }
    void cancel(TimerId id) override { inner_.cancel(id); }
    bool onSignal(int signo, Task handler) override { return inner_.onSignal(signo, std::move(handler)); }
    void watchReadable(int fd, Task handler) override { inner_.watchReadable(fd, std::move(handler)); }
    void stopWatching(int fd) override { inner_.stopWatching(fd); }
    int run() override { return inner_.run(); }
    void quit(int code) override { inner_.quit(code); }

    // Runs until count more posted tasks have run.
    void runPosts(int count) {
        ran_ = 0;
        wanted_ = count;
        inner_.run();
    }

private:
    owl::EpollLoop inner_;
    int ran_ = 0;
    int wanted_ = 1;
};

// The agent's parts around the host tree, with ten live holds and the guards on.
struct PollRig {
    // The sensors share one reading of the power supplies between the questions of one poll, for a
    // moment: polls here come this far apart, so each reads afresh, as the app's five-second polls do.
    static constexpr double pollApart = 0.002;

    // Lets a moment pass between polls, outside the time measured.
    void between(benchmark::State& state) {
        state.PauseTiming();
        ::usleep(static_cast<useconds_t>(pollApart * 1.5e6));
        state.ResumeTiming();
    }

    // onLoop: the readings are gathered on the loop's thread, as the headless agent does; else on the
    // work thread, as the tray app does.
    explicit PollRig(bool onLoop) : readsOnLoop(onLoop) {
        for (int i = 0; i < 10; ++i) {
            owl::Hold hold;
            hold.id = "session-" + std::to_string(i);
            hold.name = "agent " + std::to_string(i);
            hold.pid = ::getpid();
            hold.since = clock.now() - 100 - i;
            hold.until = clock.now() + 3600;
            owl::Holds::write(hold, files.holds);
        }
        // Settled as after the last session came: the folder's files are not read again at every poll.
        const struct timeval past[2] = {{static_cast<time_t>(clock.now()) - 10, 0},
                                        {static_cast<time_t>(clock.now()) - 10, 0}};
        ::utimes(files.holds.c_str(), past);
        owl::Prefs::setBatteryGuard(preferences, true);
        owl::Prefs::setHeatGuard(preferences, true);
        owl::Prefs::setOfflineGuard(preferences, true);
        owl::Prefs::setSetupShown(preferences, true);
        owl::Prefs::setEnabledMarker(preferences, owl::EnabledMarker{clock.now() - 200, std::string("cli")});
        controller.applicationDidFinishLaunching();
        settle();
        controller.pollNow();
        settle();
    }

    // Asks for a poll and runs the loop until its gathering has been applied and, where the status
    // changed, its write has reported back.
    void poll(int posts) {
        controller.pollNow();
        loop.runPosts(posts);
    }

    // Runs the loop until everything queued so far, and what that queued in turn, is done.
    void settle() {
        work.async(
            [this] { loop.post([this] { work.async([this] { loop.post([this] { loop.quit(0); }); }); }); });
        loop.runPosts(1000);
    }

    const bool readsOnLoop;
    HostTree host;
    owl::test::LogRecorder log;
    CountingLoop loop;
    owl::SystemClock clock;
    owl::test::FakePlatform fake;
    owl::LinuxSensors power{host.dir.path(), pollApart};
    owl::PlistPreferences preferences{host.dir / "config"};
    owl::LocaleTime localTime;
    owl::Platform platform{loop,         clock,       fake.notifications, fake.copies,
                           fake.shell,   fake.tools,  fake.hotkeys,       power,
                           fake.network, fake.admin,  preferences,        fake.notices,
                           fake.screens, fake.sounds, localTime};
    owl::test::FakeSleepSwitch helpers; // switching only, which no poll here does
    owl::InProcessSleepSwitch sleep{helpers, host.settings, std::make_unique<owl::test::FakeInhibitors>()};
    owl::test::FakeActivity activity;
    owl::test::FakeUrlOpener browser;
    owl::HeadlessStatusItem statusItem;
    owl::HeadlessPasteboard pasteboard;
    owl::HeadlessAboutPanel about;
    owl::test::FakeLoginSwitch login;
    owl::test::FakeInhibitors inhibitors;
    owl::test::FakeScreenKeeper screen;
    owl::ControllerFiles files{host.dir / "support", host.dir / "support/holds",
                               host.dir / "support/status.json"};
    owl::SerialQueue work{"bench.poll"};
    owl::InlineQueue onLoop;
    owl::Controller controller{
        owl::ControllerParts{platform,
                             sleep,
                             work,
                             activity,
                             browser,
                             files,
                             owl::MenuParts{&statusItem, &pasteboard, &about, &login},
                             owl::UpkeepParts{},
                             {},
                             &inhibitors,
                             &screen,
                             [root = host.dir.path()] { return owl::hotspotFromRoutes(root); },
                             readsOnLoop ? &onLoop : nullptr}};
};

void wholePollNothingChanged(benchmark::State& state, bool onLoop) {
    PollRig rig(onLoop);
    if (rig.controller.holds().size() != 10 || rig.controller.awake() != true) {
        state.SkipWithError(
            ("the rig is not awake with ten holds: " + std::to_string(rig.controller.holds().size()) +
             " holds, awake " + std::to_string(rig.controller.awake().value_or(false)) + "; " +
             [&] {
                 std::string all;
                 for (const auto& l : rig.log.lines())
                     all += l + " / ";
                 return all;
             }())
                .c_str());
        return;
    }
    for (auto _ : state) {
        rig.between(state);
        rig.poll(1);
    }
    if (rig.controller.holds().size() != 10) {
        state.SkipWithError("the holds did not stay alive");
    }
}
void BM_WholePollTenHoldsNothingChanged(benchmark::State& state) {
    wholePollNothingChanged(state, true);
}
BENCHMARK(BM_WholePollTenHoldsNothingChanged)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_WholePollTenHoldsNothingChangedThroughTheWorkThread(benchmark::State& state) {
    wholePollNothingChanged(state, false);
}
BENCHMARK(BM_WholePollTenHoldsNothingChangedThroughTheWorkThread)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

// Every poll sees an eleventh session come or go, so the hold files are read again and the menu
// and the status file are rewritten.
void BM_WholePollTenHoldsASessionComesOrGoes(benchmark::State& state) {
    PollRig rig(true);
    owl::Hold extra;
    extra.id = "session-10";
    extra.name = "agent 10";
    extra.pid = ::getpid();
    extra.since = rig.clock.now() - 50;
    bool present = false;
    for (auto _ : state) {
        rig.between(state);
        state.PauseTiming();
        present = !present;
        if (present) {
            owl::Holds::write(extra, rig.files.holds);
        } else {
            owl::Holds::remove(extra, rig.files.holds);
        }
        state.ResumeTiming();
        rig.poll(2);
    }
    if (rig.controller.holds().size() < 10) {
        state.SkipWithError("the holds did not stay alive");
    }
}
BENCHMARK(BM_WholePollTenHoldsASessionComesOrGoes)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace
