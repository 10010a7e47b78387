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
#include "linux/MprisPlayers.h"
#include "linux/PlistPreferences.h"
#include "linux/ProcProcesses.h"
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

#include <fcntl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The host's files: a notebook on battery with the lid open, kept awake by a holder: a child that runs
// with the holder's command line ([its program, its state folder]) and blocks reading a pipe, as the
// holder blocks on its bus.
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
        settings.stateFolder = settings.userFolder = dir / "run/owlstay";
        settings.holderOwner = ::getuid();
        std::filesystem::create_directories(settings.stateFolder);
        std::filesystem::create_directories(dir / "tools");
        // tee with a folder for its file says so and goes on copying its input: it waits on the pipe.
        const std::string program = dir / "tools/owlstay-holder";
        std::filesystem::copy_file("/usr/bin/tee", program);
        settings.tools.paths["owlstay-holder"] = program;
        int input[2];
        if (::pipe2(input, O_CLOEXEC) != 0) {
            return;
        }
        holder = ::fork();
        if (holder == 0) {
            ::dup2(input[0], STDIN_FILENO); // dup2 clears close-on-exec on the copy
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execl(program.c_str(), program.c_str(), settings.stateFolder.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        feed = input[1];
        // Its start time once it runs the program.
        for (int i = 0;
             i < 200 && owl::readProcStat(holder).has_value() &&
             owl::test::readFile("/proc/" + std::to_string(holder) + "/cmdline").rfind(program, 0) != 0;
             ++i) {
            ::usleep(5000);
        }
        const auto stat = owl::readProcStat(holder);
        owl::test::writeFile(settings.stateFolder + "/holder",
                             owl::holderRecordText({holder, stat ? stat->startTime : 0}));
    }
    ~HostTree() {
        if (holder > 0) {
            ::close(feed);
            ::waitpid(holder, nullptr, 0);
        }
    }
    HostTree(const HostTree&) = delete;
    HostTree& operator=(const HostTree&) = delete;
    owl::test::TempDir dir;
    owl::HelperSettings settings;
    pid_t holder = -1;
    int feed = -1;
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
    // withRules: five rules, one of each kind, the hours rule true all day.
    explicit PollRig(bool onLoop, bool withRules = false) : readsOnLoop(onLoop) {
        if (withRules) {
            owl::Prefs::setRules(
                preferences,
                R"([{"id":"sync","kind":"program","pattern":"rsync"},{"id":"ac","kind":"power"},)"
                R"({"id":"day","kind":"hours","from":"00:00","to":"24:00"},)"
                R"({"id":"screen","kind":"display"},{"id":"music","kind":"media"}])");
        }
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
        // A rule that holds wrote its hold just now, and a folder changed within two seconds is read
        // afresh at every poll: settled as long after that as a day's polls are.
        ::utimes(files.holds.c_str(), past);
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
    // The rules' readers as the agent has them: this user's /proc, the session's players.
    owl::ProcProcesses processes{"", ::getuid()};
    owl::MprisPlayers players;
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
                             readsOnLoop ? &onLoop : nullptr,
                             &processes,
                             &players}};
};

// A short-lived process started and ended outside the time measured, so the next poll finds a task
// made since the last one, as on a busy desktop.
void startAProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
}

void wholePollNothingChanged(benchmark::State& state, bool onLoop, bool withRules = false,
                             bool busy = false) {
    PollRig rig(onLoop, withRules);
    const std::size_t holds = withRules ? 11 : 10; // the all-day rule holds too
    if (rig.controller.holds().size() != holds || rig.controller.awake() != true) {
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
        if (busy) {
            state.PauseTiming();
            startAProcess();
            state.ResumeTiming();
        }
        rig.poll(1);
    }
    if (rig.controller.holds().size() != holds) {
        state.SkipWithError("the holds did not stay alive");
    }
}
void BM_WholePollTenHoldsNothingChanged(benchmark::State& state) {
    wholePollNothingChanged(state, true);
}
BENCHMARK(BM_WholePollTenHoldsNothingChanged)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The same with five rules, one of each kind: the /proc scan and the players asked on every poll.
// Budget: at most 1.5x the poll without rules. Quiet: no process made or ended between polls; busy:
// one started and ended before each poll, so /proc is listed again every time.
void BM_WholePollTenHoldsFiveRulesQuiet(benchmark::State& state) {
    wholePollNothingChanged(state, true, true);
}
BENCHMARK(BM_WholePollTenHoldsFiveRulesQuiet)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
void BM_WholePollTenHoldsFiveRulesBusy(benchmark::State& state) {
    wholePollNothingChanged(state, true, true, true);
}
BENCHMARK(BM_WholePollTenHoldsFiveRulesBusy)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
// The poll without rules on the same busy machine, the figure the busy one is held to.
void BM_WholePollTenHoldsNoRulesBusy(benchmark::State& state) {
    wholePollNothingChanged(state, true, false, true);
}
BENCHMARK(BM_WholePollTenHoldsNoRulesBusy)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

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

namespace {

// The rules' readers on their own: this user's processes from the real /proc, the session's players.
void BM_RuleSourceProcesses(benchmark::State& state) {
    owl::ProcProcesses processes("", ::getuid());
    std::size_t seen = 0;
    for (auto _ : state) {
        const auto list = processes.ownProcesses();
        seen = list ? list->size() : 0;
    }
    state.counters["processes"] = static_cast<double>(seen);
}
BENCHMARK(BM_RuleSourceProcesses)->Unit(benchmark::kMicrosecond);

// Under dbus-run-session for the cost of asking a bus; without a session bus, the cost of not asking.
void BM_RuleSourcePlayers(benchmark::State& state) {
    owl::MprisPlayers players;
    state.SetLabel(players.players() ? "a session bus" : "no session bus");
    for (auto _ : state) {
        benchmark::DoNotOptimize(players.players());
    }
}
BENCHMARK(BM_RuleSourcePlayers)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// The scan where a process was started and ended since the last one: the new pids are looked at and
// the ended one is found among the watched.
void BM_RuleSourceProcessesBusy(benchmark::State& state) {
    owl::ProcProcesses processes("", ::getuid());
    for (auto _ : state) {
        state.PauseTiming();
        startAProcess();
        state.ResumeTiming();
        benchmark::DoNotOptimize(processes.ownProcesses());
    }
}
BENCHMARK(BM_RuleSourceProcessesBusy)->Unit(benchmark::kMicrosecond);

} // namespace
