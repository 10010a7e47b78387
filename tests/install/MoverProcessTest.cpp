// The mover on real bundles in temp folders: the copy, the XDG trash, the detached waiter and the
// bundle's open and xattr helpers, with the new copy really started.
#include "install/Mover.h"
#include "linux/DetachedProcess.h"
#include "linux/LinuxBundleFiles.h"
#include "system/ToolTable.h"
#include "tests/support/BundleFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeAlerts.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>

namespace owl {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;
using test::makeBundle;
using test::readFile;
using test::TempDir;

class MoverProcessTest : public ::testing::Test {
protected:
    MoverProcessTest() {
        tools.paths = {{"sh", "/bin/sh"}, {"open", OWL_OPEN}, {"xattr", OWL_XATTR}};
        makeBundle(running, "app.owlstay", "1.3.3", program());
    }

    // The app's program: writes its arguments and test-mode variables where the test can read them.
    std::string program() const {
        // ${NAME-unset} prints "unset" only for a variable that does not exist; an empty one would
        // print as nothing. The line with "handoff" is written last, so a reader that finds that
        // word has the argument lines too.
        return "#!/bin/sh\n{ printf 'arg %s\\n' \"$@\"; echo \"sleep=${OWL_DRY_SLEEP-unset} "
               "apps=${OWL_APPLICATIONS-unset} support=${OWL_SUPPORT_DIR-unset} "
               "handoff=${OWL_DRY_HANDOFF-unset}\"; } > '" +
               started + "'\n";
    }

    // Every call builds a fresh mover over the same files, alerts and env. pid is the process the
    // detached waiter watches before it opens the installed copy.
    Mover mover(bool testMode, int pid) {
        MoverSetting setting{apps, testMode,
                             [this](std::string_view name) -> std::optional<std::string> {
                                 // Variables come from the test's map and not from the real
                                 // environment, so OWL_ variables set on the host cannot change
                                 // the mover's decisions.
                                 auto found = env.find(std::string(name));
                                 return found == env.end() ? std::nullopt : std::optional(found->second);
                             },
                             pid};
        return Mover(
            files, alerts, tools, setting,
            [](const std::vector<std::string>& argv) { startDetached(argv, STDERR_FILENO); },
            [this] { ++terminations; });
    }

    // Declared first because the paths below are built from it, and files in turn takes running
    // and data. Members initialise in declaration order, so moving this line down would build
    // paths from an unconstructed folder.
    TempDir dir;
    std::string apps = dir / "Applications";
    std::string installed = apps + "/Owlstay.app";
    std::string running = dir / "Downloads/Owlstay.app";
    std::string data = dir / "data";
    // Written by the installed copy's program when it runs; as long as it does not exist, no new
    // copy has started.
    std::string started = dir / "started";
    LinuxBundleFiles files{running, data};
    test::FakeAlerts alerts;
    ToolTable tools;
    std::map<std::string, std::string> env;
    int terminations = 0;
    test::LogRecorder log;
};

TEST_F(MoverProcessTest, UpdateTrashesBothOldCopiesAndStartsTheNewOneOnceThisProcessHasGone) {
    // The old build's program exits without writing the marker file, so a marker can only come
    // from the 1.3.3 program.
    makeBundle(installed, "app.owlstay", "1.3", "#!/bin/sh\nexit 0\n");
    ChildProcess stillRunning("/bin/sleep", {"0.5"}, {});
    alerts.answers = {0};
    ASSERT_TRUE(mover(false, stillRunning.pid()).offer());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "Update Owlstay to 1.3.3?");
    EXPECT_EQ(terminations, 1);

    EXPECT_EQ(files.bundleVersion(installed), "1.3.3");
    // The old installed copy reaches the trash first and takes the plain name. The running copy
    // has the same name and follows it, so it gets the suffix ".2"; comparing its tree with the
    // installed one shows that it is the 1.3.3 build.
    EXPECT_EQ(files.bundleVersion(data + "/Trash/files/Owlstay.app"), "1.3");
    EXPECT_TRUE(files.sameTree(data + "/Trash/files/Owlstay.app.2", installed));
    EXPECT_FALSE(fs::exists(running));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"copied to " + installed,
                                        "quarantine: cleared on " + installed + " (xattr exit 0)"}));

    // The new copy waits for this process (here the sleeping child) to be gone.
    EXPECT_FALSE(fs::exists(started));
    // A child that has exited but has not been waited for still answers kill -0, so this wait is
    // also what lets the waiter go on.
    ASSERT_TRUE(stillRunning.wait(std::chrono::seconds(5)).has_value());
    // The shell creates the marker file empty before it writes to it, so the test polls for the
    // last word and not for the file.
    ASSERT_TRUE(test::eventually([&] { return readFile(started).find("handoff") != std::string::npos; }));
    EXPECT_EQ(readFile(started), "arg --reveal\nsleep=unset apps=unset support=unset handoff=unset\n");
}

TEST_F(MoverProcessTest, TestModeLaunchHandOffPassesItsSettingToTheInstalledCopy) {
    fs::create_directories(apps);
    // An exact copy has the same version, which makes the plan a hand-off, and the same tree,
    // which lets the quarantine step clear the flag.
    fs::copy(running, installed, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // The space in "sup port" shows that a value passes through the waiter's shell and open as one
    // piece.
    env = {{"OWL_DRY_SLEEP", "1"}, {"OWL_APPLICATIONS", apps}, {"OWL_SUPPORT_DIR", dir / "sup port"}};
    // Without OWL_DRY_HANDOFF, test mode logs the hand-off and starts nothing, so this pid is not
    // waited on.
    EXPECT_FALSE(mover(true, 999999).handOffAtLaunch());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"test mode: would hand off to " + installed});

    env["OWL_DRY_HANDOFF"] = "1";
    log.clear();
    // A child that has ended and been waited for leaves a pid that no longer answers, so the
    // waiter opens the installed copy at once.
    ChildProcess gone("/bin/true", {}, {});
    ASSERT_TRUE(gone.wait(std::chrono::seconds(5)).has_value());
    ASSERT_TRUE(mover(true, gone.pid()).handOffAtLaunch());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "opened from " + running + ", handing off to " + installed,
                               "quarantine: cleared on " + installed + " (xattr exit 0)",
                           }));
    ASSERT_TRUE(test::eventually([&] { return readFile(started).find("handoff") != std::string::npos; }));
    // The three settings arrive unchanged, but OWL_DRY_HANDOFF is not passed on although it was
    // set for this mover.
    EXPECT_EQ(readFile(started),
              "arg --reveal\nsleep=1 apps=" + apps + " support=" + dir / "sup port" + " handoff=unset\n");
    EXPECT_TRUE(fs::exists(running)); // a launch hand-off leaves this copy where it is
}

TEST_F(MoverProcessTest, AForeignBundleOrFolderAtTheInstalledPlaceStaysUntouched) {
    makeBundle(installed, "com.example.other", "9.9");
    const std::string before = readFile(installed + "/Contents/Info.plist");
    // Button 0 would accept an offer, so the empty alert list below shows that the mover refused
    // before asking.
    alerts.answers = {0};
    EXPECT_FALSE(mover(false, 999999).offer());
    fs::remove_all(installed);
    // The second half puts a plain folder, with no bundle in it, at the installed place.
    fs::create_directories(installed + "/notes");
    EXPECT_FALSE(mover(false, 999999).offer());
    EXPECT_FALSE(mover(false, 999999).handOffAtLaunch());
    EXPECT_TRUE(fs::exists(installed + "/notes"));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_FALSE(fs::exists(data + "/Trash"));
    EXPECT_FALSE(before.empty());
}

TEST(BundleHelpers, OpenStartsTheBundlesProgramWithItsArgumentsAndVariables) {
    TempDir dir;
    const std::string out = dir / "out";
    const std::string bundle = dir / "My Owl.app";
    // The bar after each value makes the boundaries visible: "two words" must come out as one
    // field, and the last field shows that the program starts in "/".
    makeBundle(bundle, "app.owlstay", "1.3.3",
               "#!/bin/sh\nprintf '%s|' \"$@\" \"$OWL_X\" \"$PWD\" > '" + out + "'\n");
    // The --env pair splits at its first equals sign, so OWL_X becomes "a b=c" with the space and
    // the second sign kept.
    ChildProcess open(OWL_OPEN, {"--env", "OWL_X=a b=c", bundle, "--args", "--setup", "two words"}, {});
    EXPECT_EQ(open.wait(std::chrono::seconds(10)), 0);
    ASSERT_TRUE(test::eventually([&] { return !readFile(out).empty(); }));
    EXPECT_EQ(readFile(out), "--setup|two words|a b=c|/|");

    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    // Status 64 answers a malformed command line: no arguments, --env without a pair, a pair
    // without an equals sign, or an argument after the bundle without --args. Status 1 answers a
    // well-formed call whose path is missing or is a folder that is no bundle.
    for (const Case& c :
         {Case{{}, 64}, Case{{"--env"}, 64}, Case{{"--env", "novalue", bundle}, 64},
          Case{{bundle, "--setup"}, 64}, Case{{dir / "missing.app"}, 1}, Case{{dir.path()}, 1}}) {
        ChildProcess refused(OWL_OPEN, c.arguments, {});
        EXPECT_EQ(refused.wait(std::chrono::seconds(10)), c.status) << ::testing::PrintToString(c.arguments);
    }
}

TEST(BundleHelpers, XattrHasNothingToRemoveAndSaysSo) {
    TempDir dir;
    const std::string out = dir / "out";
    // Runs through a shell because the output has to be redirected into a file the test can read.
    ChildProcess ok(
        "/bin/sh",
        {"-c", std::string(OWL_XATTR) + " -dr com.apple.quarantine '" + dir.path() + "' > '" + out + "'"},
        {});
    EXPECT_EQ(ok.wait(std::chrono::seconds(10)), 0);
    EXPECT_EQ(readFile(out),
              "xattr: " + dir.path() + ": Linux keeps no com.apple.quarantine flag, nothing to remove\n");
    // A missing path gives 1 and an option other than the removal gives 64, so exit 0 is kept for
    // a path that exists.
    ChildProcess missing(OWL_XATTR, {"-dr", "com.apple.quarantine", dir / "missing"}, {});
    EXPECT_EQ(missing.wait(std::chrono::seconds(10)), 1);
    ChildProcess usage(OWL_XATTR, {"-l", dir.path()}, {});
    EXPECT_EQ(usage.wait(std::chrono::seconds(10)), 64);
}

} // namespace
} // namespace owl
