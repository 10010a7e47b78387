// What the rules read: the user's processes from /proc and the session's media players over D-Bus.
#include "linux/MprisPlayers.h"
#include "linux/ProcProcesses.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

namespace owl {
namespace {

namespace fs = std::filesystem;

TEST(ProcProcesses, TheUsersOwnProcessesWithTheirNamesAndCommandLines) {
    test::TempDir root;
    const auto process = [&](const std::string& pid, const std::string& comm, const std::string& cmdline) {
        fs::create_directories(root / ("proc/" + pid));
        test::writeFile(root / ("proc/" + pid + "/comm"), comm);
        test::writeFile(root / ("proc/" + pid + "/cmdline"), cmdline);
    };
    using namespace std::string_literals;
    process("10", "rsync\n", "/usr/bin/rsync\0-a\0src/\0host:dst/\0"s);
    process("11", "kworker/0:1\n", "");
    process("12", "python3\n", "python3\0train.py\0"s);
    fs::create_directories(root / "proc/13"); // ended while it was read: no comm, no cmdline
    fs::create_directories(root / "proc/sys");
    fs::create_directory_symlink(root / "proc/10", root / "proc/14"); // never followed
    if (::geteuid() == 0) {
        process("15", "sshd\n", "sshd: someone\0"s);
        for (const char* file : {"proc/15", "proc/15/comm", "proc/15/cmdline"}) {
            ASSERT_EQ(::chown((root / file).c_str(), 65534, 65534), 0);
        }
    }
    const auto seen = ProcProcesses(root.path(), ::getuid()).ownProcesses();
    ASSERT_NE(seen, nullptr);
    std::vector<ProcessSeen> sorted = *seen;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    EXPECT_EQ(sorted, (std::vector<ProcessSeen>{{"kworker/0:1", "", ""},
                                                {"python3", "python3", "python3 train.py"},
                                                {"rsync", "rsync", "/usr/bin/rsync -a src/ host:dst/"}}));
    EXPECT_EQ(ProcProcesses(root / "missing", ::getuid()).ownProcesses(), nullptr);

    // The real /proc: this test is among the user's processes.
    const auto live = ProcProcesses("", ::getuid()).ownProcesses();
    ASSERT_TRUE(live);
    const std::string self = fs::read_symlink("/proc/self/exe").filename();
    EXPECT_TRUE(std::any_of(live->begin(), live->end(), [&](const ProcessSeen& p) {
        return p.program == self;
    })) << self;
}

// The kernel's own /proc, followed across calls: a child started is seen, a thread named apart is
// no process, and the child once ended is gone.
TEST(ProcProcesses, FollowsTheRealProcAcrossCalls) {
    ProcProcesses processes("", ::getuid());
    const auto has = [](const std::shared_ptr<const std::vector<ProcessSeen>>& seen,
                        const std::string& line) {
        return std::any_of(seen->begin(), seen->end(),
                           [&](const ProcessSeen& p) { return p.commandLine == line; });
    };
    const auto named = [](const std::shared_ptr<const std::vector<ProcessSeen>>& seen,
                          const std::string& name) {
        return std::any_of(seen->begin(), seen->end(), [&](const ProcessSeen& p) { return p.name == name; });
    };
    ASSERT_TRUE(processes.ownProcesses());
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sleep", "sleep", "31.25", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::atomic<bool> stop = false;
    std::thread worker([&] {
        ::pthread_setname_np(::pthread_self(), "owl-test-thread");
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto seen = processes.ownProcesses();
    seen = processes.ownProcesses(); // read twice: it may not have run sleep at the first
    EXPECT_TRUE(has(seen, "sleep 31.25"));
    EXPECT_FALSE(named(seen, "owl-test-thread")) << "a thread is no process";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    stop = true;
    worker.join();
    EXPECT_FALSE(has(processes.ownProcesses(), "sleep 31.25"));
    EXPECT_GT(processes.watched(), 0u) << "the user's processes are watched through pidfds";
}

// Tasks coming and going all the time, as on a busy machine, while the calls follow them: a process
// started among them is seen, and once it ended it is gone, though the marks seldom stand still.
TEST(ProcProcesses, FollowsTheRealProcWhileTasksComeAndGo) {
    std::atomic<bool> stop = false;
    std::thread churn([&] {
        while (!stop) {
            const pid_t brief = ::fork();
            if (brief == 0) {
                ::_exit(0);
            }
            ::waitpid(brief, nullptr, 0);
        }
    });
    ProcProcesses processes("", ::getuid());
    const auto has = [&](const std::string& line) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // tens of tasks come and go meanwhile
        const auto seen = processes.ownProcesses();
        return std::any_of(seen->begin(), seen->end(),
                           [&](const ProcessSeen& p) { return p.commandLine == line; });
    };
    for (int call = 0; call < 20; ++call) {
        ASSERT_FALSE(has("sleep 31.75"));
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sleep", "sleep", "31.75", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    EXPECT_TRUE(test::eventually([&] { return has("sleep 31.75"); }));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(has("sleep 31.75")) << "gone at the first call after it ended";
    stop = true;
    churn.join();
    std::cout << processes.listings() << " listings in " << processes.calls() << " calls\n";
}

// Each call reads only what is new; a new process is read again on the next call (it may have been
// between its fork and its program), a known one that ran another program in its place is seen within
// a few calls, and where loadavg shows no task made or ended the folder is not listed again.
TEST(ProcProcesses, ReadsWhatIsNewAndCatchesAProgramRunInPlace) {
    test::TempDir root;
    const auto process = [&](const std::string& pid, const std::string& comm, const std::string& cmdline) {
        fs::create_directories(root / ("proc/" + pid));
        test::writeFile(root / ("proc/" + pid + "/comm"), comm + "\n");
        test::writeFile(root / ("proc/" + pid + "/cmdline"), cmdline);
    };
    const auto names = [](const std::shared_ptr<const std::vector<ProcessSeen>>& seen) {
        std::vector<std::string> all;
        for (const ProcessSeen& p : *seen) {
            all.push_back(p.name);
        }
        std::sort(all.begin(), all.end());
        return all;
    };
    using Names = std::vector<std::string>;
    for (int pid = 100; pid < 110; ++pid) {
        process(std::to_string(pid), "idle" + std::to_string(pid), "idle");
    }
    test::writeFile(root / "proc/loadavg", "0.00 0.00 0.00 1/10 109\n");
    ProcProcesses processes(root.path(), ::getuid());
    ASSERT_EQ(processes.ownProcesses()->size(), 10u);
    // Forked, not yet its program: the next call reads it again.
    process("110", "sh", "sh");
    test::writeFile(root / "proc/loadavg", "0.00 0.00 0.00 1/11 110\n");
    EXPECT_EQ(names(processes.ownProcesses()).back(), "sh");
    test::writeFile(root / "proc/110/comm", "rsync\n");
    test::writeFile(root / "proc/110/cmdline", "rsync");
    const auto once = processes.ownProcesses();
    EXPECT_EQ(names(once).back(), "rsync");
    EXPECT_EQ(processes.ownProcesses(), once) << "nothing changed: the same list, not a copy";

    // Nothing made or ended: not listed again.
    process("111", "late", "late");
    EXPECT_EQ(processes.ownProcesses()->size(), 11u);
    test::writeFile(root / "proc/loadavg", "0.00 0.00 0.00 1/12 111\n");
    EXPECT_EQ(processes.ownProcesses()->size(), 12u);
    fs::remove_all(root / "proc/111");
    test::writeFile(root / "proc/loadavg", "0.00 0.00 0.00 1/11 111\n");
    EXPECT_EQ(processes.ownProcesses()->size(), 11u) << "an ended one goes";

    // A known one runs another program in its place: seen once its turn to be read again comes.
    test::writeFile(root / "proc/104/comm", "make\n");
    test::writeFile(root / "proc/104/cmdline", std::string("make\0-j2\0", 9));
    bool seen = false;
    for (std::size_t call = 0; call <= 11 / ProcProcesses::checkedAgainEachCall + 1 && !seen; ++call) {
        const Names now = names(processes.ownProcesses());
        seen = std::find(now.begin(), now.end(), "make") != now.end();
    }
    EXPECT_TRUE(seen);
    const auto all = processes.ownProcesses();
    const auto make =
        std::find_if(all->begin(), all->end(), [](const ProcessSeen& p) { return p.name == "make"; });
    ASSERT_NE(make, all->end());
    EXPECT_EQ(make->commandLine, "make -j2");
}

// Where loadavg accounts for the change, only the pids made since are looked at, /proc is not listed:
// a command that came and went costs nothing, a new thread is no process, a new process is read. A
// known one that ended leaves the count short of the new ones alive, and /proc is listed again.
TEST(ProcProcesses, FollowsNewPidsWithoutListingWhileTheCountAddsUp) {
    test::TempDir root;
    const auto task = [&](int pid, int group, const std::string& comm) {
        const std::string folder = "proc/" + std::to_string(pid);
        fs::create_directories(root / folder);
        test::writeFile(root / (folder + "/comm"), comm + "\n");
        test::writeFile(root / (folder + "/cmdline"), comm);
        test::writeFile(root / (folder + "/status"), "Name:\t" + comm + "\nUmask:\t0022\nState:\tS\nTgid:\t" +
                                                         std::to_string(group) + "\nPid:\t" +
                                                         std::to_string(pid) + "\n");
    };
    const auto loadavg = [&](int count, int last) {
        test::writeFile(root / "proc/loadavg",
                        "0.00 0.00 0.00 1/" + std::to_string(count) + " " + std::to_string(last) + "\n");
    };
    const auto names = [](const std::shared_ptr<const std::vector<ProcessSeen>>& seen) {
        std::vector<std::string> all;
        for (const ProcessSeen& p : *seen) {
            all.push_back(p.name);
        }
        std::sort(all.begin(), all.end());
        return all;
    };
    using Names = std::vector<std::string>;
    task(100, 100, "bash");
    task(101, 101, "editor");
    loadavg(2, 101);
    ProcProcesses processes(root.path(), ::getuid());
    EXPECT_EQ(names(processes.ownProcesses()), (Names{"bash", "editor"}));

    // A folder no pid since the last call explains stays unseen while the count adds up.
    task(50, 50, "unlisted");
    struct Step {
        const char* what;
        std::function<void()> change;
        Names expected;
    };
    const Step steps[] = {
        {"a command came and went", [&] { loadavg(2, 102); }, {"bash", "editor"}},
        {"a thread of the editor",
         [&] {
             task(103, 101, "worker");
             loadavg(3, 103);
         },
         {"bash", "editor"}},
        {"a new process and a short-lived one",
         [&] {
             task(104, 104, "rsync");
             loadavg(4, 105);
         },
         {"bash", "editor", "rsync"}},
        {"nothing new", [] {}, {"bash", "editor", "rsync"}},
        // The count falls short of the new ones alive: the user's known processes are looked at, no
        // listing (the unlisted one stays unseen).
        {"a known one ended as a new one came",
         [&] {
             fs::remove_all(root / "proc/101");
             fs::remove_all(root / "proc/103"); // its thread, which /proc itself would not list
             task(106, 106, "make");
             loadavg(3, 106);
         },
         {"bash", "make", "rsync"}},
        {"the pids wrapped: listed",
         [&] {
             fs::remove_all(root / "proc/50");
             task(7, 7, "cron");
             loadavg(4, 7);
         },
         {"bash", "cron", "make", "rsync"}},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(names(processes.ownProcesses()), step.expected) << step.what;
    }
    // Between listings only the user's own tasks are looked after: /proc is listed all the same every
    // so many calls, which finds what no pid accounted for.
    task(60, 60, "hidden");
    bool found = false;
    for (std::uint64_t call = 0; call < ProcProcesses::listedAtLeastEvery && !found; ++call) {
        const Names now = names(processes.ownProcesses());
        found = std::find(now.begin(), now.end(), "hidden") != now.end();
    }
    EXPECT_TRUE(found) << "listed within " << ProcProcesses::listedAtLeastEvery << " calls";
}

TEST(MprisPlayers, PlayersOfTheSessionWithWhatTheyPlayAndWhereItPlays) {
    if (!fs::exists("/usr/bin/dbus-daemon") ||
        std::system("/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null") != 0) {
        GTEST_SKIP() << "needs dbus-daemon and python3-dbus (scripts/deps.sh installs them)";
    }
    test::TempDir dir;
    const std::string address = "unix:path=" + dir / "bus";
    test::writeFile(dir / "bus.conf",
                    "<busconfig><type>session</type><listen>" + address +
                        "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow "
                        "user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/><allow "
                        "receive_type=\"*\"/></policy></busconfig>\n");
    const auto startBus = [&] {
        fs::remove(dir / "bus");
        auto daemon = std::make_unique<test::ChildProcess>(
            "/usr/bin/dbus-daemon", std::vector<std::string>{"--config-file=" + dir / "bus.conf", "--nofork"},
            std::map<std::string, std::optional<std::string>>{});
        EXPECT_TRUE(test::eventually([&] { return fs::exists(dir / "bus"); }));
        return daemon;
    };
    auto bus = startBus();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    MprisPlayers players;
    EXPECT_EQ(players.players(), std::vector<PlayerSeen>{}) << "no player on the bus";

    test::writeFile(dir / "vlc", "Playing");
    test::writeFile(dir / "kdeconnect.mpris_phone", "Playing");
    // Two of them on one connection, as one program may own several names.
    test::ChildProcess stand("/usr/bin/python3",
                             {OWL_FAKE_MPRIS, dir / "", "kdeconnect.mpris_phone", "quiet.mute"},
                             {{"DBUS_SESSION_BUS_ADDRESS", address}});
    ASSERT_TRUE(test::eventually([&] { return fs::exists(dir / "ready"); }));
    fs::remove(dir / "ready");
    test::ChildProcess vlc("/usr/bin/python3", {OWL_FAKE_MPRIS, dir / "", "vlc"},
                           {{"DBUS_SESSION_BUS_ADDRESS", address}});
    ASSERT_TRUE(test::eventually([&] { return fs::exists(dir / "ready"); }));
    const auto sorted = [&] {
        auto seen = players.players();
        if (seen) {
            std::sort(seen->begin(), seen->end(),
                      [](const auto& a, const auto& b) { return a.busName < b.busName; });
        }
        return seen;
    };
    EXPECT_EQ(sorted(),
              (std::vector<PlayerSeen>{{"org.mpris.MediaPlayer2.kdeconnect.mpris_phone", true, true},
                                       {"org.mpris.MediaPlayer2.quiet.mute", false, false},
                                       {"org.mpris.MediaPlayer2.vlc", true, false}}));
    // Nothing changed: nothing asked. A player that says it changed is asked again.
    const std::uint64_t asked = players.asked();
    EXPECT_EQ(sorted()->size(), 3u);
    EXPECT_EQ(players.asked(), asked) << "a call asks nothing while nothing changed";
    test::writeFile(dir / "vlc", "Paused");
    EXPECT_TRUE(test::eventually([&] {
        return sorted()->back() == PlayerSeen{"org.mpris.MediaPlayer2.vlc", false, false};
    }));
    EXPECT_EQ(players.asked(), asked + 1) << "only the player that changed is asked";
    test::writeFile(dir / "kdeconnect.mpris_phone", "Paused");
    EXPECT_TRUE(test::eventually([&] { return !sorted()->front().playing; }));
    EXPECT_EQ(players.asked(), asked + 3) << "both names of the connection that said it changed";
    // Once in a while every player is asked all the same, in case one never says.
    MprisPlayers often(std::chrono::minutes(1), std::chrono::milliseconds(0));
    ASSERT_TRUE(often.players());
    const std::uint64_t first = often.asked();
    ASSERT_TRUE(often.players());
    EXPECT_EQ(often.asked(), 2 * first);

    // Players that hang cost one call half a second in all: the first asked uses it up, the next is
    // not asked, and neither plays.
    std::vector<std::unique_ptr<test::ChildProcess>> stuck;
    for (const char* name : {"one.hang", "two.hang"}) {
        test::writeFile(dir / name, "Playing");
        fs::remove(dir / "ready");
        stuck.push_back(std::make_unique<test::ChildProcess>(
            "/usr/bin/python3", std::vector<std::string>{OWL_FAKE_MPRIS, dir / "", name},
            std::map<std::string, std::optional<std::string>>{{"DBUS_SESSION_BUS_ADDRESS", address}}));
        ASSERT_TRUE(test::eventually([&] { return fs::exists(dir / "ready"); }));
    }
    const auto withStuck = sorted();
    ASSERT_TRUE(withStuck);
    ASSERT_EQ(withStuck->size(), 5u);
    EXPECT_EQ((*withStuck)[1], (PlayerSeen{"org.mpris.MediaPlayer2.one.hang", false, false}));
    EXPECT_EQ((*withStuck)[3], (PlayerSeen{"org.mpris.MediaPlayer2.two.hang", false, false}));
    EXPECT_NE(fs::exists(dir / "asked-one.hang"), fs::exists(dir / "asked-two.hang")) << "one of them asked";

    // The session bus gone: nothing can be told, and a bus that is not there is not tried again at
    // every call.
    stuck.clear();
    bus.reset();
    EXPECT_EQ(players.players(), std::nullopt);
    EXPECT_EQ(players.players(), std::nullopt);
    MprisPlayers eager(std::chrono::milliseconds(0));
    EXPECT_EQ(eager.players(), std::nullopt);
    bus = startBus();
    EXPECT_EQ(eager.players(), std::vector<PlayerSeen>{}) << "tried again once its while is over";
    EXPECT_EQ(players.players(), std::nullopt) << "tried again within a minute";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_TRUE(remotePlayerName("org.mpris.MediaPlayer2.GSConnect.phone"));
    EXPECT_FALSE(remotePlayerName("org.mpris.MediaPlayer2.spotify"));
}

} // namespace
} // namespace owl
