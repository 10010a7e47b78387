// The real app binary, started headless in a private set of folders.
#include "tests/process/AppFixture.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace owl {
namespace {

using test::AppProcess;

TEST_F(AppProcess, SecondCopyLogsPostsAndQuitsWhileTheFirstRuns) {
    test::ChildProcess first(OWL_APP, {}, env());
    ASSERT_TRUE(test::eventually([&] { return logHas("started 1.3.3 ("); })) << logText();
    EXPECT_TRUE(logHas(" in test mode"));

    test::ChildProcess second(OWL_APP, {}, env());
    EXPECT_EQ(second.wait(10s), 0);
    EXPECT_TRUE(logHas("already running (pid " + std::to_string(first.pid()) + "), this copy quits"))
        << logText();
    EXPECT_FALSE(first.wait(200ms)) << "the first copy must keep running";

    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(10s), 0);
}

TEST_F(AppProcess, WithoutADisplayTheSameProcessBecomesTheAgentThatLinksNoQt) {
    test::ChildProcess app(OWL_APP, {}, env());
    ASSERT_TRUE(test::eventually([&] { return logHas("state: "); })) << logText();
    const std::string proc = "/proc/" + std::to_string(app.pid());
    std::error_code error;
    EXPECT_TRUE(std::filesystem::read_symlink(proc + "/exe", error).string().ends_with("/owlstay-agent"));
    const std::string maps = test::readFile(proc + "/maps");
    EXPECT_FALSE(maps.empty());
    EXPECT_EQ(maps.find("libQt6"), std::string::npos) << "a Qt library is mapped";
    EXPECT_FALSE(logHas("did not start")) << logText();
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10s), 0);
}

TEST_F(AppProcess, InterruptQuitsCleanlyAndFreesTheClaim) {
    {
        test::ChildProcess app(OWL_APP, {}, env());
        ASSERT_TRUE(test::eventually([&] { return logHas("started "); }));
        app.signal(SIGINT);
        EXPECT_EQ(app.wait(10s), 0);
    }
    // With the first copy gone the next one runs instead of giving way.
    test::ChildProcess next(OWL_APP, {}, env());
    EXPECT_TRUE(test::eventually([&] {
        const std::string text = logText();
        return text.find("started ") != text.rfind("started ");
    }));
    EXPECT_FALSE(logHas("already running"));
    next.signal(SIGTERM);
    EXPECT_EQ(next.wait(10s), 0);
}

TEST_F(AppProcess, WithoutATrayItSaysSoOnceAndStartingItAgainOpensTheMenuInAWindow) {
    auto offscreen = env(); // a screen, but no tray on it
    offscreen["QT_QPA_PLATFORM"] = "offscreen";
    offscreen["OWL_DRY_CLOSE_SETUP"] = "0"; // the first start's setup window closes at once
    test::ChildProcess app(OWL_APP, {}, offscreen);
    ASSERT_TRUE(test::eventually([&] { return logHas("pop-up: No tray on this desktop"); }, 10s))
        << logText();
    EXPECT_TRUE(logHas("tray: no tray on this desktop, said so in a notice"));

    test::ChildProcess again(OWL_APP, {}, offscreen);
    EXPECT_EQ(again.wait(10s), 0);
    EXPECT_TRUE(test::eventually([&] { return logHas("the menu opens in a window"); }, 10s)) << logText();
    const std::string text = logText();
    EXPECT_EQ(text.find("pop-up: No tray"), text.rfind("pop-up: No tray")) << "said once";
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10s), 0);
}

TEST_F(AppProcess, SetupAskedOfASecondCopyOpensInTheRunningOne) {
    auto offscreen = env();
    offscreen["QT_QPA_PLATFORM"] = "offscreen";
    offscreen["OWL_DRY_CLOSE_SETUP"] = "0";
    test::ChildProcess app(OWL_APP, {}, offscreen);
    // Said two seconds after the launch, once the app listens for other starts.
    ASSERT_TRUE(test::eventually([&] { return logHas("tray: no tray on this desktop, said so"); }, 10s))
        << logText();

    test::ChildProcess again(OWL_APP, {"--setup"}, offscreen);
    EXPECT_EQ(again.wait(10s), 0);
    ASSERT_TRUE(test::eventually(
        [&] {
            const std::string text = logText();
            const auto asked = text.find("setup: asked for by another start of the app");
            return asked != std::string::npos && text.find("setup window open", asked) != std::string::npos;
        },
        10s))
        << logText();
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10s), 0);
}

TEST_F(AppProcess, SwitchesThroughScriptedToolsAndRestoresSleepAtQuit) {
    // pmset keeps the setting in a file; sudo runs what the rule would allow; there is no lid.
    // Every ending signal quits as Quit does, in the headless agent and in the tray app.
    const std::string state = root / "disablesleep";
    for (const bool tray : {false, true}) {
        for (const int signo : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGXCPU, SIGXFSZ}) {
            SCOPED_TRACE(std::string(tray ? "tray, " : "agent, ") + ::strsignal(signo));
            auto vars = scriptedSleep(true);
            if (tray) {
                vars["QT_QPA_PLATFORM"] = "offscreen";
                vars["OWL_DRY_CLOSE_SETUP"] = "0";
            }
            std::filesystem::remove(root / "state/Owlstay/Owlstay.log");
            test::ChildProcess app(OWL_APP, {}, vars);
            ASSERT_TRUE(test::eventually([&] { return logHas("state: off"); })) << logText();
            app.signal(SIGUSR1);
            ASSERT_TRUE(test::eventually([&] { return logHas("SIGUSR1: disablesleep -> 1"); })) << logText();
            EXPECT_EQ(test::readFile(state), "1\n");
            EXPECT_TRUE(test::eventually([&] {
                return test::readFile(root / "support/status.json").find("\"awake\":true") !=
                       std::string::npos;
            }));

            app.signal(signo);
            EXPECT_EQ(app.wait(10s), 0);
            EXPECT_TRUE(logHas("quit: disablesleep -> 0, normal sleep is back\n")) << logText();
            EXPECT_EQ(logText().substr(logText().size() - 5), "quit\n");
            EXPECT_EQ(test::readFile(state), "0\n");
        }
    }
}

// A Wayland desktop without Xwayland where Qt's Wayland plugin is missing: the app says so in one line
// and runs without its tray instead of aborting in Qt.
TEST_F(AppProcess, AMissingWaylandPluginIsSaidAndTheAppRunsOnWithoutItsTray) {
    const std::string platforms = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms";
    bool installed = false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(platforms, error)) {
        installed = installed || entry.path().filename().string().starts_with("libqwayland");
    }
    // Where qt6-wayland is installed, root hides its plugins from the app in a mount namespace of its own.
    std::string program = OWL_APP;
    std::vector<std::string> arguments;
    if (installed) {
        if (::geteuid() != 0 || !std::filesystem::exists("/usr/bin/unshare")) {
            GTEST_SKIP() << "qt6-wayland is installed here, and only root can hide it from the app";
        }
        const std::string copy = root / "platforms";
        std::filesystem::create_directories(copy);
        for (const auto& entry : std::filesystem::directory_iterator(platforms)) {
            if (!entry.path().filename().string().starts_with("libqwayland")) {
                std::filesystem::copy(entry.path(), copy + "/" + entry.path().filename().string());
            }
        }
        program = "/usr/bin/unshare";
        arguments = {"-m",      "--propagation",
                     "private", "/bin/sh",
                     "-c",      "mount --bind \"$1\" \"$2\" && exec \"$0\"",
                     OWL_APP,   copy,
                     platforms};
    }
    // A compositor's socket that nobody answers on: only its presence counts.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = runtime() + "/wayland-7";
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    auto vars = env();
    vars["WAYLAND_DISPLAY"] = "wayland-7";
    vars["XDG_SESSION_TYPE"] = "wayland";
    test::ChildProcess app(program, arguments, vars);
    EXPECT_TRUE(test::eventually([&] {
        return logHas("display: Qt's Wayland plugin is missing (package qt6-wayland) and no X11 server runs");
    })) << logText();
    ASSERT_TRUE(test::eventually([&] { return logHas("state: off"); })) << logText();
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10s), 0);
    ::close(socket);
}

// The app's own options answer and exit at once; a wrong one starts nothing and says so on one line.
TEST_F(AppProcess, OptionsAnswerWithoutStartingAndUnknownOnesAreRefused) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string outStart;
        std::string err;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: Owlstay", ""},
        {{"--version"}, 0, "Owlstay 1.3.3\n", ""},
        {{"--nope"}, 2, "", "Owlstay: unknown option “--nope” (Owlstay --help lists the options)\n"},
        {{"--setup", "extra"}, 2, "", "Owlstay: unknown option “extra” (Owlstay --help lists the options)\n"},
    };
    const std::string out = root / "out";
    const std::string err = root / "err";
    for (const Case& each : cases) {
        std::vector<std::string> arguments{"-c", "exec \"$0\" \"$@\" >'" + out + "' 2>'" + err + "'",
                                           OWL_APP};
        arguments.insert(arguments.end(), each.arguments.begin(), each.arguments.end());
        test::ChildProcess app("/bin/sh", arguments, env());
        EXPECT_EQ(app.wait(10s), each.status) << each.arguments.front();
        EXPECT_EQ(test::readFile(out).rfind(each.outStart, 0), 0u) << test::readFile(out);
        EXPECT_EQ(test::readFile(err), each.err);
    }
    // Nothing started: no log, no support folder, no claim on the runtime folder.
    EXPECT_EQ(logText(), "");
    struct stat info {};
    EXPECT_NE(::stat((root / "support").c_str(), &info), 0);
    EXPECT_NE(::stat((root / "state/Owlstay").c_str(), &info), 0);
}

} // namespace
} // namespace owl
