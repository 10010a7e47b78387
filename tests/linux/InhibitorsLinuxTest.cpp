// logind's inhibitor list asked over a private bus where a stand-in logind runs, and the idle
// inhibitor that keeps the screen on, with a stand-in systemd-inhibit as a real child.
#include "linux/IdleInhibitor.h"
#include "linux/LogindInhibitors.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

using namespace std::chrono_literals;

namespace owl {
namespace {

TEST(LogindInhibitors, ListsWhatTheLoginManagerHoldsAndIsAbsentWithoutOne) {
    const char* python = "/usr/bin/python3";
    if (!std::filesystem::exists("/usr/bin/dbus-daemon") || !std::filesystem::exists("/usr/bin/dbus-send") ||
        std::system("/usr/bin/python3 -c 'import dbusmock' 2>/dev/null") != 0) {
        GTEST_SKIP() << "needs dbus-daemon, dbus-send and python3-dbusmock (scripts/deps.sh installs them)";
    }
    test::TempDir dir;
    // The address is exported before anything listens on it, so the first list() has to answer
    // without a value. A caller can then tell a missing bus from a login manager that holds
    // nothing, which is an empty list.
    const std::string address = "unix:path=" + dir / "bus";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    {
        LogindInhibitors nobody;
        EXPECT_FALSE(nobody.list()) << "no bus: unknown, not empty";
    }

    test::ChildProcess bus("/usr/bin/dbus-daemon", {"--session", "--nofork", "--address=" + address}, {});
    // The daemon creates the socket file itself when it starts to listen, so the file's appearance
    // is the signal that clients can connect.
    ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(dir / "bus"); }));
    test::ChildProcess logind(python, {"-m", "dbusmock", "--system", "-t", "logind"},
                              {{"DBUS_SYSTEM_BUS_ADDRESS", address}});
    LogindInhibitors inhibitors;
    ASSERT_TRUE(test::eventually([&] { return inhibitors.list().has_value(); }));
    EXPECT_EQ(inhibitors.list(), std::vector<Inhibitor>{});

    // A program takes an inhibitor and keeps its descriptor while it runs.
    const std::string taken = dir / "taken";
    // The inhibitor lasts only as long as the descriptor in fd stays open, hence the sleep. The
    // script creates the marker file after Inhibit has returned, so once it exists the inhibitor
    // is held.
    test::ChildProcess caffeine(
        python,
        {"-c",
         "import dbus, sys, time\n"
         "bus = dbus.bus.BusConnection(sys.argv[1])\n"
         "login = bus.get_object('org.freedesktop.login1', '/org/freedesktop/login1')\n"
         "fd = login.Inhibit('sleep:idle', 'caffeine', 'Video playing', 'block',\n"
         "                   dbus_interface='org.freedesktop.login1.Manager')\n"
         "open(sys.argv[2], 'w').close()\n"
         "time.sleep(60)\n",
         address, taken},
        {});
    ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(taken); }));
    EXPECT_EQ(inhibitors.list(),
              (std::vector<Inhibitor>{{"sleep:idle", "caffeine", "Video playing", "block", 1000, 123456}}));
    caffeine.signal(SIGKILL);
    caffeine.wait(5s);
    EXPECT_TRUE(test::eventually([&] { return inhibitors.list() == std::vector<Inhibitor>{}; }))
        << "gone with its program";

    // The object has had answers by now, so this shows that it neither repeats the last list nor
    // turns the loss into an empty one.
    logind.signal(SIGTERM);
    logind.wait(5s);
    bus.signal(SIGTERM);
    bus.wait(5s);
    EXPECT_FALSE(inhibitors.list()) << "the login manager went away";
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

class IdleInhibitorTest : public ::testing::Test {
protected:
    // The script records its pid before its arguments, so a test that has seen "args" can read a
    // complete "pid". A body that uses exec keeps that pid; without exec it would name the shell
    // rather than the program it started.
    void standIn(const std::string& body) {
        test::writeFile(tool(), "#!/bin/sh\necho $$ > '" + dir / "pid" + "'\necho \"$@\" > '" + dir / "args" +
                                    "'\n" + body);
        ::chmod(tool().c_str(), 0755);
    }
    std::string tool() const { return dir / "systemd-inhibit"; }
    pid_t childPid() const { return static_cast<pid_t>(std::stol(test::readFile(dir / "pid"))); }
    // Gone, or a zombie nobody reaped yet: either way it holds nothing.
    static bool gone(pid_t pid) {
        // The state letter follows the program name in parentheses, as in "4242 (sleep) Z 4200". A
        // process that no longer exists has no stat file, which reads as empty text.
        const std::string stat = test::readFile("/proc/" + std::to_string(pid) + "/stat");
        return stat.empty() || stat.find(") Z ") != std::string::npos;
    }
    test::TempDir dir;
};

TEST_F(IdleInhibitorTest, HoldsAnIdleInhibitorWhileAskedAndEndsItAfter) {
    standIn("exec sleep 100\n");
    test::LogRecorder log;
    IdleInhibitor keeper(tool());
    EXPECT_FALSE(keeper.holding());
    bool took = false;
    keeper.take([&](bool yes, const std::string&) { took = yes; });
    // Checked without polling: the callback has to run before take() returns.
    ASSERT_TRUE(took);
    ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(dir / "args"); }));
    EXPECT_EQ(test::readFile(dir / "args"),
              "--what=idle --mode=block --who=Owlstay --why=Keeping the screen on /usr/bin/sleep infinity\n");
    EXPECT_TRUE(keeper.holding());
    // The pid is read while the child lives. After release() nothing polls, so release() itself
    // must wait until the child has ended.
    const pid_t pid = childPid();
    keeper.release();
    EXPECT_FALSE(keeper.holding());
    EXPECT_TRUE(gone(pid));
}

TEST_F(IdleInhibitorTest, AnInhibitorThatCannotBeTakenIsReportedNotPretended) {
    standIn("echo 'Failed to inhibit: Access denied' >&2\nexit 1\n");
    test::LogRecorder log;
    IdleInhibitor keeper(tool());
    keeper.take([](bool, const std::string&) {});
    // Nobody calls release() here: holding() has to turn false because the child exited, and the
    // log line must be there by then.
    EXPECT_TRUE(test::eventually([&] { return !keeper.holding(); }));
    EXPECT_TRUE(log.contains("screen: the idle inhibitor ended (exit status 1), the screen may turn off"))
        << ::testing::PrintToString(log.lines());
}

// The child takes nothing of the app's: no ignored signal, no descriptor; and one that ignores
// SIGTERM is killed rather than waited for without end.
TEST_F(IdleInhibitorTest, TheChildInheritsNoHandlerOrDescriptorAndIsWaitedForOnlySoLong) {
    const pid_t app = ::fork();
    ASSERT_GE(app, 0);
    if (app == 0) {
        ::signal(SIGUSR2, SIG_IGN);
        const int leaked = ::open("/dev/null", O_RDONLY); // without O_CLOEXEC
        // The signal line is written under a temporary name and then renamed, so whoever sees
        // "ignored" sees it whole, with the descriptor check already done. SigIgn is a hex mask
        // with bit n-1 for signal n: SIGTERM, 15, gives 0x4000, and an inherited SIGUSR2 would add
        // another bit.
        standIn("trap '' TERM\n[ -e /proc/$$/fd/" + std::to_string(leaked) + " ] && echo leaked > '" +
                dir / "fd" + "'\ngrep '^SigIgn' /proc/$$/status > '" + dir / "ignored.tmp" + "'\nmv '" +
                dir / "ignored.tmp" + "' '" + dir / "ignored" + "'\nwhile :; do sleep 1; done\n");
        IdleInhibitor keeper(tool());
        keeper.take([](bool, const std::string&) {});
        if (!test::eventually([&] { return std::filesystem::exists(dir / "ignored"); })) {
            ::_exit(2);
        }
        keeper.release();
        ::_exit(keeper.holding() ? 3 : 0);
    }
    int status = -1;
    // The limit must stay longer than release() waits before it kills the child, or a correct run
    // would count as a hang.
    const bool ended = test::eventually([&] { return ::waitpid(app, &status, WNOHANG) == app; }, 8s);
    if (!ended) {
        ::kill(app, SIGKILL);
        ::waitpid(app, &status, 0);
    }
    ASSERT_TRUE(ended) << "stopping waited without end for an inhibitor that ignores SIGTERM";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The folder is still there to read because the forked app leaves through _exit, which skips
    // the destructor of its copy of dir.
    EXPECT_TRUE(gone(childPid()));
    // Only the stand-in's own trap of SIGTERM: the app's ignored SIGUSR2 did not go along.
    EXPECT_EQ(test::readFile(dir / "ignored"), "SigIgn:\t0000000000004000\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "fd")) << "a descriptor of the app went along";
}

TEST_F(IdleInhibitorTest, TheInhibitorEndsWithTheAppEvenWhenItIsKilled) {
    standIn("exec sleep 100\n");
    const pid_t app = ::fork();
    ASSERT_GE(app, 0);
    if (app == 0) {
        IdleInhibitor keeper(tool());
        keeper.take([](bool, const std::string&) {});
        ::pause(); // until killed: no destructor runs
        ::_exit(0);
    }
    ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(dir / "args"); }));
    const pid_t pid = childPid();
    ::kill(app, SIGKILL);
    ::waitpid(app, nullptr, 0);
    // The orphan's end is not waited for by anyone here, so it is polled, and a zombie counts as
    // ended.
    EXPECT_TRUE(test::eventually([&] { return gone(pid); }));
}

} // namespace
} // namespace owl
