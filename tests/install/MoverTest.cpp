// The mover's decisions, alerts and failure paths over in-memory bundles.
#include "install/Mover.h"
#include "logic/Packaged.h"
#include "system/ToolTable.h"
#include "tests/support/FakeAlerts.h"
#include "tests/support/FakeBundleFiles.h"
#include "tests/support/LogRecorder.h"
#include "ui/Copy.h"

#include <gtest/gtest.h>

#include <map>

namespace owl {
namespace {

using Item = test::FakeBundleFiles::Item;

// These paths are keys in the fake file store; nothing is created under them on disk.
const std::string apps = "/Users/me/Applications";
const std::string installed = apps + "/Owlstay.app";
const std::string downloaded = "/Users/me/Downloads/Owlstay.app";

// Runs the mover over fakes that record what it asks for. A launch is stored as an argv in started
// and a termination is counted, so a test can compare exact effects and their order.
class MoverTest : public ::testing::Test {
protected:
    MoverTest() {
        // The space in the open path makes the tests cover quoting inside the waiter's script. The
        // xattr entry is a program whose exit status ends up in the log: /bin/true gives "xattr
        // exit 0".
        tools.paths = {{"sh", "/bin/sh"}, {"open", "/opt/owl helpers/open"}, {"xattr", "/bin/true"}};
        files.running = downloaded;
        // The third value stands for the bundle's contents; two items count as the same build when
        // these strings match, whatever their versions say.
        files.items[downloaded] = Item{"app.owlstay", "1.3.3", "this build"};
    }

    Mover mover() {
        // testMode is copied into the setting here, so a test that changes it gets the new value
        // from its next mover() call.
        MoverSetting setting{apps, testMode,
                             [this](std::string_view name) -> std::optional<std::string> {
                                 auto found = env.find(std::string(name));
                                 return found == env.end() ? std::nullopt : std::optional(found->second);
                             },
                             4242};
        return Mover(
            files, alerts, tools, setting,
            [this](const std::vector<std::string>& argv) { started.push_back(argv); },
            [this] { ++terminations; });
    }
    // Replaces whatever is at the installed place. The default tree differs from "this build", so
    // install("1.3.3") gives an equal version with different contents; pass the tree when the
    // contents must match.
    void install(std::string version, std::string tree = "older build") {
        files.items[installed] = Item{"app.owlstay", std::move(version), std::move(tree)};
    }

    test::FakeBundleFiles files;
    test::FakeAlerts alerts;
    ToolTable tools;
    bool testMode = false;
    std::map<std::string, std::string> env;
    std::vector<std::vector<std::string>> started;
    int terminations = 0;
    test::LogRecorder log;
};

// The waiter's argv for target with argument and the given pairs passed on.
std::vector<std::string> waiter(const std::string& argument, const std::vector<std::string>& pairs = {}) {
    // kill -0 sends no signal and just tests whether pid 4242 exists, so the loop polls every 0.2
    // s until the process is gone. exec then replaces the shell with open. The final "sh" fills
    // $0, which leaves the arguments added below as "$@".
    std::vector<std::string> argv{
        "/bin/sh", "-c",
        "while /bin/kill -0 4242 2>/dev/null; do /bin/sleep 0.2; done; exec '/opt/owl "
        "helpers/open' \"$@\"",
        "sh"};
    // Each pair is an argv entry of its own after its --env, so its value needs no shell quoting.
    // The pairs go before the bundle, and --args with the app's own argument goes last.
    for (const auto& pair : pairs) {
        argv.push_back("--env");
        argv.push_back(pair);
    }
    argv.insert(argv.end(), {installed, "--args", argument});
    return argv;
}

TEST_F(MoverTest, LaunchPlanFromWhereItRunsAndWhatIsInstalled) {
    EXPECT_EQ(mover().launchPlanNow(), LaunchPlan::offerInstall());
    install("1.3");
    EXPECT_EQ(mover().installedVersion(), "1.3");
    EXPECT_EQ(mover().launchPlanNow(), LaunchPlan::offerUpdate("1.3"));
    install("1.3.3");
    EXPECT_EQ(mover().launchPlanNow(), LaunchPlan::handOff());
    // Version parts compare as numbers: 1.10 is newer than 1.3.3 because 10 is greater than 3,
    // while a text comparison would call it older and offer an update.
    install("1.10");
    EXPECT_EQ(mover().launchPlanNow(), LaunchPlan::handOff());

    // From the applications folder it stays, whatever is installed; a look-alike folder does not count.
    files.running = installed;
    install("1.3");
    EXPECT_TRUE(mover().runningFromApplications());
    EXPECT_EQ(mover().launchPlanNow(), LaunchPlan::stay());
    // "/Users/me/Applications-old" begins with the text of the applications folder, so a bare
    // prefix test without the separator would wrongly match it.
    files.running = apps + "-old/Owlstay.app";
    EXPECT_FALSE(mover().runningFromApplications());
}

TEST_F(MoverTest, APackagedCopyNeverOffersToMoveNorHandsOff) {
    // The first pass starts with nothing installed; the second starts with the 1.3 copy the first
    // one left. The answer is no plan in both situations.
    for (const char* place : {"/usr/lib/owlstay/Owlstay.app", "/opt/owlstay/Owlstay.app"}) {
        files.running = place;
        EXPECT_EQ(mover().launchPlanNow(), std::nullopt) << place;
        install("1.3");
        EXPECT_EQ(mover().launchPlanNow(), std::nullopt) << place << ": an older copy is not its business";
    }
    EXPECT_TRUE(installedByPackage("/usr/lib/owlstay/Owlstay.app"));
    EXPECT_FALSE(installedByPackage("/home/u/Applications/Owlstay.app"));
    // The text starts with /usr but the path leads to /home/u, so the answer must come from the
    // resolved path and not from its first characters.
    EXPECT_FALSE(installedByPackage("/usr/../home/u/Owlstay.app"));
}

TEST_F(MoverTest, AnotherAppAtTheInstalledPlaceIsNeverTouched) {
    // By version alone, 9.0 would count as newer than 1.3.3 and lead to a hand-off, so the
    // bundle's identity has to be checked before its version. The second item has neither identity
    // nor version, as a plain folder would.
    for (const Item& other :
         {Item{"com.example.other", "9.0", "x"}, Item{std::nullopt, std::nullopt, "a folder"}}) {
        files.items[installed] = other;
        EXPECT_TRUE(mover().installedIsOtherApp());
        EXPECT_EQ(mover().launchPlanNow(), std::nullopt);
        EXPECT_FALSE(mover().offer());
        EXPECT_FALSE(mover().offerUpdateAtLaunch());
        EXPECT_FALSE(mover().handOffAtLaunch());
        // moveOrCopy returns an error text when it fails. Called directly, without a question
        // first, it still refuses to replace the other item.
        EXPECT_TRUE(mover().moveOrCopy("--setup").has_value());
    }
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_TRUE(files.trashed.empty());
    EXPECT_TRUE(files.copies.empty());
    EXPECT_TRUE(started.empty());
}

TEST_F(MoverTest, EachPlanAsksItsOwnQuestion) {
    struct Case {
        std::optional<std::string> installedVersion;
        bool readOnly;
        std::string message, informative, first;
    };
    // An older installed copy leads to the update question. With nothing installed, a read-only
    // source leads to a copy, since it cannot be trashed, and a writable one to a move; the text
    // mentions the Trash just where something goes there.
    const std::vector<Case> cases{
        {"1.3", false, "Update Owlstay to 1.3.3?",
         "Your Applications folder has version 1.3. That copy goes to the Trash.", "Update"},
        {std::nullopt, true, "Copy Owlstay to your Applications folder?",
         "It needs a fixed place to open at login.", "Copy to Applications"},
        {std::nullopt, false, "Move Owlstay to your Applications folder?",
         "It needs a fixed place to open at login. This copy goes to the Trash.", "Move to Applications"},
    };
    for (const Case& c : cases) {
        // Clears what the previous case installed; without this, the later cases would find 1.3
        // and ask the update question again.
        files.items.erase(installed);
        if (c.installedVersion) {
            install(*c.installedVersion);
        }
        files.readOnlyVolumes.clear();
        if (c.readOnly) {
            files.readOnlyVolumes.insert("/Users/me/Downloads");
        }
        alerts.shown.clear();
        alerts.answers = {1}; // "Not now"
        EXPECT_FALSE(mover().offer());
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].message, c.message);
        EXPECT_EQ(alerts.shown[0].informative, c.informative);
        EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{c.first, "Not now"}));
    }
    // These lists are not cleared between cases, so one check after the loop covers all three
    // refusals.
    EXPECT_TRUE(files.copies.empty());
    EXPECT_TRUE(files.trashed.empty());
    EXPECT_EQ(terminations, 0);
}

TEST_F(MoverTest, AlertClosedWithoutAChoiceDoesNothing) {
    // -1 matches neither button, so closing the alert must not be taken for the first one.
    alerts.answers = {-1};
    EXPECT_FALSE(mover().offer());
    EXPECT_TRUE(files.copies.empty());
}

TEST_F(MoverTest, StayAndHandOffOfferNothing) {
    // The same version makes the plan a hand-off, and running from the installed place makes it
    // stay; offer() returns false for both without asking.
    install("1.3.3");
    EXPECT_FALSE(mover().offer());
    files.running = installed;
    EXPECT_FALSE(mover().offer());
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(MoverTest, TestModeLogsTheOfferInstead) {
    testMode = true;
    EXPECT_FALSE(mover().offer());
    files.readOnlyVolumes.insert("/Users/me/Downloads");
    EXPECT_FALSE(mover().offer());
    // The source is still on a read-only volume here, yet the logged line is the update one: an
    // older installed copy decides before the volume does.
    install("1.2");
    EXPECT_FALSE(mover().offer());
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "test mode: would offer to move to " + apps,
                               "test mode: would offer to copy to " + apps,
                               "test mode: would offer to update 1.2 in " + apps + " to 1.3.3",
                           }));
}

TEST_F(MoverTest, UpdatingReplacesTheOldCopyAndRelaunches) {
    install("1.3");
    alerts.answers = {0};
    EXPECT_TRUE(mover().offer());
    // The order matters: the old installed copy goes first to free its place, and the download
    // goes last, when the new copy exists.
    EXPECT_EQ(files.trashed, (std::vector<std::string>{installed, downloaded}));
    EXPECT_EQ(files.items.at(installed).version, "1.3.3");
    // An update reopens the app with --reveal, while a first install uses --setup.
    EXPECT_EQ(started, std::vector<std::vector<std::string>>{waiter("--reveal")});
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "copied to " + installed,
                               "quarantine: cleared on " + installed + " (xattr exit 0)",
                           }));
}

TEST_F(MoverTest, ARelocatedDownloadTrashesTheFolderItWasOpenedFrom) {
    // macOS can run a downloaded app from a randomised AppTranslocation path. The bundle there is
    // a mirror of the real one, so trashing must be aimed at the folder the user opened.
    const std::string mirror = "/private/var/folders/xy/AppTranslocation/ABC/d/Owlstay.app";
    files.running = mirror;
    files.items[mirror] = files.items.at(downloaded);
    // Tells the fake where the mirror came from, which is what originalLocation looks up.
    files.relocated[mirror] = downloaded;
    EXPECT_EQ(mover().originalLocation(mirror), downloaded);
    alerts.answers = {0};
    EXPECT_TRUE(mover().offer());
    EXPECT_EQ(files.trashed, std::vector<std::string>{downloaded});
    EXPECT_EQ(started, std::vector<std::vector<std::string>>{waiter("--setup")});
}

TEST_F(MoverTest, FromAReadOnlyVolumeItCopiesAndLeavesTheSource) {
    // The volume is named by the folder that holds the running copy. Being read-only turns the
    // move into a copy, so the source stays and nothing is trashed.
    files.readOnlyVolumes.insert("/Users/me/Downloads");
    alerts.answers = {0};
    EXPECT_TRUE(mover().offer());
    EXPECT_TRUE(files.trashed.empty());
    EXPECT_TRUE(files.items.contains(downloaded));
    EXPECT_TRUE(files.items.contains(installed));
    EXPECT_EQ(terminations, 1);
}

TEST_F(MoverTest, FailuresStopBeforeTheHandOffAndSaySo) {
    // The two failures hit different steps: trashing the old installed copy, which comes first,
    // and copying the new one into the freed place.
    for (const std::string failing : {"trash", "copy"}) {
        // Needed in both passes so that each starts from an installed 1.3, whatever the pass
        // before did to it.
        install("1.3");
        files.trashFailures.clear();
        files.copyFailures.clear();
        if (failing == "trash") {
            files.trashFailures[installed] = "“Owlstay” couldn’t be moved to the Trash: Permission denied.";
        } else {
            files.copyFailures[installed] = "“Owlstay.app” couldn’t be copied: No space left on device.";
        }
        const std::string error =
            failing == "trash" ? files.trashFailures[installed] : files.copyFailures[installed];
        alerts.shown.clear();
        // The first answer accepts the update and the second closes the error alert, hence two
        // alerts per pass.
        alerts.answers = {0, 0};
        log.clear();
        EXPECT_FALSE(mover().offer());
        ASSERT_EQ(alerts.shown.size(), 2u);
        EXPECT_EQ(alerts.shown[1].message,
                  "Couldn’t move it: " + error + " You can drag it to Applications yourself.");
        // The whole log is compared, so a "copied to" line before the failure would fail the test.
        EXPECT_EQ(log.lines(), std::vector<std::string>{"move to Applications failed: " + error});
        EXPECT_TRUE(started.empty());
        EXPECT_EQ(terminations, 0);
        // The running copy is trashed only after a successful copy, so the user still has a
        // working app after either failure.
        EXPECT_TRUE(files.items.contains(downloaded));
    }
}

TEST_F(MoverTest, AnOldCopyThatStaysDoesNotStopTheHandOff) {
    // This failure hits the source after the copy has succeeded. The new copy is usable by then,
    // so the mover logs the leftover and carries on, unlike a failure on the installed place.
    files.trashFailures[downloaded] = "it is busy.";
    alerts.answers = {0};
    EXPECT_TRUE(mover().offer());
    EXPECT_TRUE(log.contains("left the old copy in place: it is busy."));
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(terminations, 1);
}

TEST_F(MoverTest, QuarantineStaysOnACopyThatDiffers) {
    // Identity and version equal the running copy's and only the contents differ, so matching
    // versions are not enough to clear the flag.
    files.items[installed] = Item{"app.owlstay", "1.3.3", "something else"};
    mover().clearQuarantine(installed);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"quarantine: " + installed +
                                                    " differs from this copy, flag left as it is"});
    // A failing xattr is reported with its status and does not stop anything.
    tools.paths["xattr"] = "/bin/false";
    files.items[installed].tree = "this build";
    mover().clearQuarantine(installed);
    EXPECT_TRUE(log.contains("quarantine: cleared on " + installed + " (xattr exit 1)"));
}

TEST_F(MoverTest, LaunchHandOffToTheSameOrNewerInstalledCopy) {
    // The same tree lets the hand-off clear the flag; with the default tree the log would say that
    // the copies differ.
    install("1.3.3", "this build");
    EXPECT_TRUE(mover().handOffAtLaunch());
    EXPECT_EQ(started, std::vector<std::vector<std::string>>{waiter("--reveal")});
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "opened from " + downloaded + ", handing off to " + installed,
                               "quarantine: cleared on " + installed + " (xattr exit 0)",
                           }));
    EXPECT_EQ(terminations, 0); // the process entry exits by itself

    started.clear();
    // An older installed copy is a case for an update offer, so the launch is not handed to it.
    install("1.2");
    EXPECT_FALSE(mover().handOffAtLaunch());
    EXPECT_TRUE(started.empty());
}

TEST_F(MoverTest, TestModeHandsOffOnlyWhenAskedAndPassesItsSettingOn) {
    install("1.4");
    testMode = true;
    // OWL_OTHER is set to show that just the mover's own list of variables is passed on.
    env = {
        {"OWL_DRY_SLEEP", "1"}, {"OWL_APPLICATIONS", apps}, {"OWL_DRY_CLOSE_SETUP", "2"}, {"OWL_OTHER", "x"}};
    EXPECT_FALSE(mover().handOffAtLaunch());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"test mode: would hand off to " + installed});
    EXPECT_TRUE(started.empty());

    env["OWL_DRY_HANDOFF"] = "1";
    env["OWL_DRY_ICON"] = "hidden";
    EXPECT_TRUE(mover().handOffAtLaunch());
    // The pairs follow an order of the mover's own: the map would sort OWL_APPLICATIONS before
    // OWL_DRY_SLEEP. OWL_DRY_HANDOFF, which allowed this hand-off, is left out.
    EXPECT_EQ(started, std::vector<std::vector<std::string>>{
                           waiter("--reveal", {"OWL_DRY_SLEEP=1", "OWL_APPLICATIONS=" + apps,
                                               "OWL_DRY_ICON=hidden", "OWL_DRY_CLOSE_SETUP=2"})});
}

TEST_F(MoverTest, OfferAtLaunchOnlyForAnUpdate) {
    // Both calls return false, so the alert list is what tells them apart: the first asks nothing
    // and the second asks and is declined.
    alerts.answers = {1};
    EXPECT_FALSE(mover().offerUpdateAtLaunch()); // nothing installed: setup offers that, not the launch
    EXPECT_TRUE(alerts.shown.empty());
    install("1.3");
    EXPECT_FALSE(mover().offerUpdateAtLaunch());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].buttons[0], "Update");
}

} // namespace
} // namespace owl
