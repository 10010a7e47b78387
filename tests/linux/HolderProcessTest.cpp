// The real holder, and the real pmset that starts it, against a stand-in logind on a private bus: the
// inhibitor is taken and listed, ends when switched off or when logind leaves, and ends by itself once
// nobody watches (no app of its user, no live hold), never while someone does.
#include "agent/HoldsStore.h"
#include "linux/LogindInhibitors.h"
#include "linux/SleepHolder.h"
#include "system/Run.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace owl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Short enough for a test, long enough that a watcher checked every tenth of it is never missed.
constexpr auto quiet = 1200ms;

class Holder : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists("/usr/bin/dbus-daemon") ||
            std::system("/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null") != 0) {
            GTEST_SKIP() << "needs dbus-daemon and python3-dbus (scripts/deps.sh installs them)";
        }
        for (const char* folder : {"home", "state", "run", "support/holds"}) {
            fs::create_directories(dir / folder);
        }
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
        // Open to every user, as a system bus is, so a process of another user can be on it too.
        test::writeFile(dir / "bus.conf", "<busconfig><type>session</type><listen>" + address +
                                              "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                              "<allow user=\"*\"/><allow own=\"*\"/><allow "
                                              "send_destination=\"*\"/><allow receive_type=\"*\"/>"
                                              "</policy></busconfig>\n");
        ::chmod((dir / "").c_str(), 0755);
        bus = std::make_unique<test::ChildProcess>(
            "/usr/bin/dbus-daemon", std::vector<std::string>{"--config-file=" + dir / "bus.conf", "--nofork"},
            std::map<std::string, std::optional<std::string>>{});
        ASSERT_TRUE(test::eventually([&] { return fs::exists(dir / "bus"); }));
        startLogind();
        // The holder keeps awake for this user, whose places are these folders.
        test::writeFile(dir / "state/askers", std::to_string(::getuid()) + ":" + dir / "home" + "\n");
    }
    void TearDown() override { ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS"); }

    void startLogind() {
        fs::remove(dir / "ready");
        logind = std::make_unique<test::ChildProcess>(
            "/usr/bin/python3", std::vector<std::string>{OWL_FAKE_LOGIND, dir / ""}, environment());
        ASSERT_TRUE(test::eventually([&] { return fs::exists(dir / "ready"); }));
    }

    std::map<std::string, std::optional<std::string>> environment() const {
        return {{"DBUS_SYSTEM_BUS_ADDRESS", address},
                {"OWL_DRY_SLEEP", "1"},
                {"OWL_HOLDER_QUIET_MS", std::to_string(quiet.count())},
                {"HOME", dir / "home"},
                {"OWL_SUPPORT_DIR", dir / "support"},
                {"XDG_RUNTIME_DIR", dir / "run"},
                {"XDG_STATE_HOME", dir / "home/state"},
                {"SUDO_UID", std::nullopt},
                {"PKEXEC_UID", std::nullopt}};
    }

    std::unique_ptr<test::ChildProcess> startHolder() {
        return std::make_unique<test::ChildProcess>(OWL_HOLDER, std::vector<std::string>{dir / "state"},
                                                    environment());
    }

    // The pids logind lists for the holder's inhibitor.
    std::vector<std::uint32_t> listed() {
        std::vector<std::uint32_t> pids;
        LogindInhibitors logindList;
        for (const Inhibitor& entry : logindList.list().value_or(std::vector<Inhibitor>{})) {
            if (entry.what == "sleep:handle-lid-switch" && entry.who == "Owlstay" && entry.mode == "block") {
                pids.push_back(entry.pid);
            }
        }
        return pids;
    }
    bool listedAs(pid_t pid) {
        return listed() == std::vector<std::uint32_t>{static_cast<std::uint32_t>(pid)};
    }

    std::string log() const { return test::readFile(dir / "home/state/Owlstay/Owlstay.log"); }

    // What pmset prints for arguments in env; empty when it did not exit 0.
    std::string pmsetOutput(const std::vector<std::string>& arguments,
                            const std::map<std::string, std::optional<std::string>>& env) {
        std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" >\"$OWL_OUT\"", OWL_PMSET};
        shell.insert(shell.end(), arguments.begin(), arguments.end());
        auto withOut = env;
        withOut["OWL_OUT"] = dir / "pmset-out";
        test::ChildProcess child("/bin/sh", shell, withOut);
        return child.wait(10s) == 0 ? test::readFile(dir / "pmset-out") : std::string();
    }

    // A hold of the command's, alive while process runs.
    void holdFor(pid_t process) {
        Hold hold;
        hold.id = "build";
        hold.name = "build";
        hold.pid = process;
        hold.since =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        ASSERT_FALSE(Holds::write(hold, dir / "support/holds"));
    }

    test::TempDir dir;
    const std::string address = "unix:path=" + dir / "bus";
    std::unique_ptr<test::ChildProcess> bus;
    std::unique_ptr<test::ChildProcess> logind;
};

TEST_F(Holder, TakesTheInhibitorAsItselfAndSwitchingOffEndsIt) {
    test::ChildProcess watcher("/bin/sleep", {"60"}, {});
    holdFor(watcher.pid());
    auto holder = startHolder();
    ASSERT_TRUE(test::eventually([&] { return listedAs(holder->pid()); })) << "listed as the holder itself";
    EXPECT_EQ(
        fs::directory_iterator(fs::path("/proc") / std::to_string(holder->pid()) / "task")->path().filename(),
        std::to_string(holder->pid()))
        << "one thread";
    holder->signal(SIGTERM);
    EXPECT_EQ(holder->wait(5s), -SIGTERM);
    EXPECT_TRUE(test::eventually([&] { return listed().empty(); })) << "released with its descriptor";
    EXPECT_EQ(log(), "") << "a switch-off is the caller's to tell";
}

TEST_F(Holder, EndsByItselfOnlyOnceNobodyHasWatchedForTheQuietTime) {
    // Watched by a live hold: it stays for several quiet times.
    test::ChildProcess session("/bin/sleep", {"60"}, {});
    holdFor(session.pid());
    auto holder = startHolder();
    ASSERT_TRUE(test::eventually([&] { return listedAs(holder->pid()); }));
    EXPECT_FALSE(holder->wait(3 * quiet)) << "a live hold keeps it";

    // Then by a running app (a headless one, whose lock names it) after the hold's session ends.
    fs::create_directories(dir / "app");
    fs::copy_file("/bin/sleep", dir / "app/owlstay-agent");
    auto app = std::make_unique<test::ChildProcess>(dir / "app/owlstay-agent", std::vector<std::string>{"60"},
                                                    std::map<std::string, std::optional<std::string>>{});
    fs::create_directories(dir / "run/owlstay");
    test::writeFile(dir / "run/owlstay/app.owlstay.lock", std::to_string(app->pid()) + "\n");
    session.signal(SIGKILL);
    ASSERT_TRUE(session.wait(2s)); // reaped, as a shell reaps what it ran
    EXPECT_FALSE(holder->wait(3 * quiet)) << "a running app keeps it";
    EXPECT_TRUE(listedAs(holder->pid()));

    // The app crashes: within the quiet time and one look, the holder lets go and says why.
    app->signal(SIGKILL);
    const auto crashed = std::chrono::steady_clock::now();
    ASSERT_TRUE(app->wait(2s));
    ASSERT_EQ(holder->wait(quiet + 2s), 0);
    EXPECT_LE(std::chrono::steady_clock::now() - crashed, quiet + 800ms)
        << "the quiet time counts from the last look";
    EXPECT_TRUE(test::eventually([&] { return listed().empty(); }));
    EXPECT_NE(
        log().find(" sleep holder: ended by itself: no Owlstay app ran and no hold was alive for 1200 ms; "
                   "sleep and the lid work as usual again\n"),
        std::string::npos)
        << log();
}

// A compressed day: the app starts and crashes, sessions hold and end, at random; whenever the holder
// has let go, the app switches on again as it would. It never lets go while someone watches, nor
// before the quiet time after the last of them, and always within the quiet time and one look.
TEST_F(Holder, ASimulatedDayOfCrashesEndsItWithinTheQuietTimeOfItsLastOwner) {
    const char* given = std::getenv("OWL_SOAK_SEED");
    const auto seed = given != nullptr ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10))
                                       : static_cast<std::uint32_t>(std::random_device{}());
    SCOPED_TRACE("seed " + std::to_string(seed) + " (OWL_SOAK_SEED=" + std::to_string(seed) + " repeats it)");
    std::mt19937 random(seed);
    using Clock = std::chrono::steady_clock;
    const auto look = quiet / 12;
    const auto slack = 700ms; // a loaded machine's scheduling, on top of one look

    fs::create_directories(dir / "app");
    fs::create_directories(dir / "run/owlstay");
    fs::copy_file("/bin/sleep", dir / "app/Owlstay");
    std::unique_ptr<test::ChildProcess> app;
    std::unique_ptr<test::ChildProcess> session;
    auto holder = startHolder();
    ASSERT_TRUE(test::eventually([&] { return listedAs(holder->pid()); }));
    auto unwatchedSince = std::optional<Clock::time_point>(Clock::now()); // none yet
    // The last stretch nobody watched, and when a watcher ended it.
    std::optional<Clock::time_point> lastUnwatched;
    Clock::time_point watchedAt{};
    int ended = 0;
    for (int step = 0; step < 24; ++step) {
        switch (random() % 4) {
        case 0: // the app starts
            if (!app) {
                app =
                    std::make_unique<test::ChildProcess>(dir / "app/Owlstay", std::vector<std::string>{"600"},
                                                         std::map<std::string, std::optional<std::string>>{});
                test::writeFile(dir / "run/owlstay/app.owlstay.lock", std::to_string(app->pid()) + "\n");
            }
            break;
        case 1: // the app crashes
            if (app) {
                app->signal(SIGKILL);
                ASSERT_TRUE(app->wait(2s));
                app.reset();
            }
            break;
        case 2: // a session holds
            if (!session) {
                session =
                    std::make_unique<test::ChildProcess>("/bin/sleep", std::vector<std::string>{"600"},
                                                         std::map<std::string, std::optional<std::string>>{});
                holdFor(session->pid());
            }
            break;
        default: // the session ends
            if (session) {
                session->signal(SIGKILL);
                ASSERT_TRUE(session->wait(2s));
                session.reset();
            }
        }
        const bool watched = app || session;
        if (watched) {
            if (unwatchedSince) {
                lastUnwatched = unwatchedSince;
                watchedAt = Clock::now();
            }
            unwatchedSince.reset();
        } else if (!unwatchedSince) {
            unwatchedSince = Clock::now();
        }
        const auto until = Clock::now() + std::chrono::milliseconds(random() % (3 * quiet.count() / 2));
        while (Clock::now() < until) {
            if (holder->wait(20ms)) {
                SCOPED_TRACE("step " + std::to_string(step));
                if (!unwatchedSince) {
                    // Its look may have come just before the watcher did, once the quiet time had passed.
                    ASSERT_TRUE(lastUnwatched && watchedAt - *lastUnwatched >= quiet - look - 50ms &&
                                Clock::now() - watchedAt <= look + slack)
                        << "it let go while someone watched";
                } else {
                    const auto after = Clock::now() - *unwatchedSince;
                    // A watcher that came and went between two looks was never seen: the quiet time
                    // may have run out since the stretch before it.
                    const bool unseen = lastUnwatched && *unwatchedSince - watchedAt <= look + slack &&
                                        watchedAt - *lastUnwatched >= quiet - look - 50ms;
                    EXPECT_TRUE(after >= quiet - look - 50ms || unseen)
                        << "it let go early: "
                        << std::chrono::duration_cast<std::chrono::milliseconds>(after).count()
                        << " ms after the last watcher";
                    EXPECT_LE(after, quiet + look + slack) << "it kept holding with nobody watching";
                }
                ++ended;
                holder = startHolder(); // the app switches on again, or the command does
                ASSERT_TRUE(test::eventually([&] { return listedAs(holder->pid()); }));
                unwatchedSince = watched ? std::nullopt : std::optional<Clock::time_point>(Clock::now());
            } else if (unwatchedSince) {
                ASSERT_LE(Clock::now() - *unwatchedSince, quiet + look + slack)
                    << "it kept holding with nobody watching";
            }
        }
    }
    std::printf("the holder let go by itself %d times in the day\n", ended);
}

TEST_F(Holder, EndsWhenLogindGoesAway) {
    test::ChildProcess session("/bin/sleep", {"60"}, {});
    holdFor(session.pid());
    auto holder = startHolder();
    ASSERT_TRUE(test::eventually([&] { return listedAs(holder->pid()); }));
    logind->signal(SIGTERM);
    ASSERT_EQ(holder->wait(5s), 0);
    EXPECT_NE(log().find("sleep holder: ended by itself: logind went away;"), std::string::npos) << log();
}

TEST_F(Holder, ARefusalIsReportedAndNothingIsHeld) {
    test::writeFile(dir / "refuse", "");
    const RunResult trial = runRaw(OWL_HOLDER, {"--try"});
    EXPECT_EQ(trial.status, 1);
    EXPECT_NE(trial.output.find("owlstay-holder: logind did not grant the inhibitor "
                                "(org.freedesktop.DBus.Error.AccessDenied): Permission denied"),
              std::string::npos)
        << trial.output;
    EXPECT_EQ(runRaw(OWL_HOLDER, {dir / "state"}).status, 1);
    EXPECT_TRUE(listed().empty());

    fs::remove(dir / "refuse");
    EXPECT_EQ(runRaw(OWL_HOLDER, {"--try"}).status, 0) << "granted, and let go at once";
    EXPECT_TRUE(listed().empty());
}

// Without a login manager nothing can hold the machine: the holder and pmset say so with their own
// status, which no password can change, and `pmset -g switch` says none and why, for the user and root.
TEST_F(Holder, NoLoginManagerIsToldApartFromARefusal) {
    logind->signal(SIGTERM);
    ASSERT_EQ(logind->wait(5s), -SIGTERM);
    const RunResult gone = runRaw(OWL_HOLDER, {"--try"});
    EXPECT_EQ(gone.status, 4);
    EXPECT_NE(gone.output.find("owlstay-holder: no login manager: nothing owns org.freedesktop.login1 on the "
                               "system bus (org.freedesktop.DBus.Error.ServiceUnknown)"),
              std::string::npos)
        << gone.output;

    auto env = environment();
    env["OWL_HOST_ROOT"] = dir / "host";
    fs::create_directories(dir / "host/run/user");
    for (const char* root : {"0", "1"}) {
        SCOPED_TRACE(root);
        env["OWL_PRETEND_ROOT"] = root;
        const std::string answer = pmsetOutput({"-g", "switch"}, env);
        EXPECT_TRUE(answer.starts_with("none: no login manager: nothing owns")) << answer;
        test::ChildProcess on(OWL_PMSET, {"-a", "disablesleep", "1"}, env);
        EXPECT_EQ(on.wait(15s), 4);
        EXPECT_FALSE(fs::exists(dir / "host/run/owlstay/holder"));
        EXPECT_FALSE(fs::exists(dir / "host/run/user/owlstay/holder"));
    }

    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir / "nobus").c_str(), 1);
    const RunResult nobus = runRaw(OWL_HOLDER, {"--try"});
    EXPECT_EQ(nobus.status, 4);
    EXPECT_NE(
        nobus.output.find("no login manager: no system bus to reach it on (cannot reach the system bus"),
        std::string::npos)
        << nobus.output;
}

// The agent switched on through its bundle's own pmset and the real holder; each ending signal (a
// closed terminal, ^C, ^\, a limit, a stray alarm) quits it as Quit does, and the holder is gone
// from logind's list at once, not two minutes later.
TEST_F(Holder, EachEndingSignalQuitsTheAgentAndEndsItsRealHolder) {
    auto env = environment();
    env["OWL_HOST_ROOT"] = dir / "host";
    env["XDG_CONFIG_HOME"] = dir / "home/config";
    env["XDG_DATA_HOME"] = dir / "home/data";
    env["DISPLAY"] = std::nullopt;
    env["WAYLAND_DISPLAY"] = std::nullopt;
    fs::create_directories(dir / "host/run/user");
    ::chmod((dir / "run").c_str(), 0700);
    for (const int signo : {SIGHUP, SIGQUIT, SIGTERM, SIGINT, SIGALRM, SIGXCPU, SIGXFSZ}) {
        SCOPED_TRACE(::strsignal(signo));
        fs::remove(dir / "home/state/Owlstay/Owlstay.log");
        test::ChildProcess agent(OWL_AGENT, {}, env);
        ASSERT_TRUE(test::eventually([&] { return log().find("state: off") != std::string::npos; })) << log();
        agent.signal(SIGUSR1);
        ASSERT_TRUE(test::eventually([&] { return listed().size() == 1; }, 15s)) << log();
        ASSERT_TRUE(test::eventually([&] {
            return log().find("SIGUSR1: disablesleep -> 1") != std::string::npos;
        })) << log();
        agent.signal(signo);
        EXPECT_EQ(agent.wait(15s), 0);
        EXPECT_TRUE(listed().empty()) << "the holder ended with the quit";
        EXPECT_NE(log().find("quit: disablesleep -> 0, normal sleep is back\n"), std::string::npos) << log();
    }
}

// pmset starts the real holder, confirms it with logind, reads it back and ends it; a record naming
// any other process is no holder and nobody is signalled for it.
TEST_F(Holder, ThePmsetHelperSwitchesWithTheRealHolderAndSignalsNothingElse) {
    auto env = environment();
    env["OWL_HOST_ROOT"] = dir / "host";
    env["OWL_PRETEND_ROOT"] = "1";
    const auto pmset = [&](const std::vector<std::string>& args) {
        test::ChildProcess child(OWL_PMSET, args, env);
        return child.wait(15s);
    };
    const std::string folder = dir / "host/run/owlstay";
    fs::create_directories(dir / "host/run");
    test::ChildProcess session("/bin/sleep", {"60"}, {});
    holdFor(session.pid());

    ASSERT_EQ(pmset({"-a", "disablesleep", "1"}), 0);
    const auto text = test::readFile(folder + "/holder");
    const auto record = parseHolderRecord(text);
    ASSERT_TRUE(record) << text;
    EXPECT_TRUE(listedAs(record->pid));
    EXPECT_EQ(readProcCommandLine(record->pid), (std::vector<std::string>{OWL_HOLDER, folder}));
    EXPECT_NE(test::readFile(folder + "/askers").find(std::to_string(::getuid()) + ":/"), std::string::npos)
        << "the caller, with its home";
    ASSERT_EQ(pmset({"-a", "disablesleep", "0"}), 0);
    EXPECT_TRUE(test::eventually([&] { return listed().empty(); }));

    // Forged: the record names another program of the same user, or (where this test may start one)
    // a process of another user running the holder program itself; each alive at the recorded time.
    struct Forged {
        const char* name;
        std::string program;
        std::vector<std::string> arguments;
    };
    std::vector<Forged> forged{{"another program of the user", "/bin/sleep", {"60"}}};
    if (::geteuid() == 0 && fs::exists("/usr/bin/setpriv")) {
        forged.push_back({"another user's holder",
                          "/usr/bin/setpriv",
                          {"--reuid=nobody", "--regid=nogroup", "--clear-groups", OWL_HOLDER, folder}});
    }
    for (const Forged& f : forged) {
        SCOPED_TRACE(f.name);
        test::ChildProcess other(f.program, f.arguments, env);
        ASSERT_TRUE(test::eventually(
            [&] { return readProcCommandLine(other.pid()) != readProcCommandLine(::getpid()); }));
        const auto stat = readProcStat(other.pid());
        ASSERT_TRUE(stat);
        test::writeFile(folder + "/holder", holderRecordText({other.pid(), stat->startTime}));
        EXPECT_EQ(pmsetOutput({"-g"}, env), "System-wide power settings:\n SleepDisabled\t\t0\n");
        ASSERT_EQ(pmset({"-a", "disablesleep", "0"}), 0);
        EXPECT_FALSE(other.wait(300ms)) << "never signalled";
    }
}

} // namespace
} // namespace owl
