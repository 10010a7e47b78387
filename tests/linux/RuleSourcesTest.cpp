// What the rules read: the user's processes from /proc and the session's media players over D-Bus.
#include "linux/MprisPlayers.h"
#include "linux/ProcProcesses.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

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
        ASSERT_EQ(::chown((root / "proc/15").c_str(), 65534, 65534), 0);
    }
    const auto seen = ProcProcesses(root.path(), ::getuid()).ownProcesses();
    ASSERT_TRUE(seen);
    std::vector<ProcessSeen> sorted = *seen;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    EXPECT_EQ(sorted, (std::vector<ProcessSeen>{{"kworker/0:1", "", ""},
                                                {"python3", "python3", "python3 train.py"},
                                                {"rsync", "rsync", "/usr/bin/rsync -a src/ host:dst/"}}));
    EXPECT_EQ(ProcProcesses(root / "missing", ::getuid()).ownProcesses(), std::nullopt);

    // The real /proc: this test is among the user's processes.
    const auto live = ProcProcesses("", ::getuid()).ownProcesses();
    ASSERT_TRUE(live);
    const std::string self = fs::read_symlink("/proc/self/exe").filename();
    EXPECT_TRUE(std::any_of(live->begin(), live->end(), [&](const ProcessSeen& p) {
        return p.program == self;
    })) << self;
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
    auto bus = std::make_unique<test::ChildProcess>(
        "/usr/bin/dbus-daemon", std::vector<std::string>{"--config-file=" + dir / "bus.conf", "--nofork"},
        std::map<std::string, std::optional<std::string>>{});
    ASSERT_TRUE(test::eventually([&] { return fs::exists(dir / "bus"); }));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    MprisPlayers players;
    EXPECT_EQ(players.players(), std::vector<PlayerSeen>{}) << "no player on the bus";

    test::writeFile(dir / "vlc", "Playing");
    test::writeFile(dir / "kdeconnect.mpris_phone", "Playing");
    test::ChildProcess stand("/usr/bin/python3",
                             {OWL_FAKE_MPRIS, dir / "", "vlc", "kdeconnect.mpris_phone", "quiet.mute"},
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
    test::writeFile(dir / "vlc", "Paused");
    EXPECT_EQ(sorted()->back(), (PlayerSeen{"org.mpris.MediaPlayer2.vlc", false, false}));

    // The session bus gone: nothing can be told.
    bus.reset();
    EXPECT_EQ(players.players(), std::nullopt);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_TRUE(remotePlayerName("org.mpris.MediaPlayer2.GSConnect.phone"));
    EXPECT_FALSE(remotePlayerName("org.mpris.MediaPlayer2.spotify"));
}

} // namespace
} // namespace owl
