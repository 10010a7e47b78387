/*
 * Runs the controller through launch and its ways of ending, and checks in which cases the sleep
 * setting is put back and in which it is left on. What decides is kept in the preferences (a
 * marker saying who switched it on, and a timer) and in hold files, which outlive a launch. Tests
 * arrange that state and the fake machine, empty the recorded log and calls, take one step and
 * compare what was recorded since. Queued work runs when a test settles, or during the quit
 * itself.
 */
#include "tests/app/ControllerFixture.h"
#include "ui/Copy.h"

#include <nlohmann/json.hpp>

namespace owl::test {
namespace {

using Lines = std::vector<std::string>;

class ControllerQuit : public ControllerFixture {};

TEST_F(ControllerQuit, LaunchRestoresASettingLeftOnByAnEarlierRun) {
    struct Case {
        const char* name;
        std::string via;
        double markerAgo;
        std::optional<double> timerLeft;
        bool restored;
    };
    // Seconds from boot to now. The last case adds 10, so its marker lies 10 seconds before the
    // boot, while 100 seconds ago still counts as after it.
    const double sinceBoot = fake.clock.now() - *fake.power.boot;
    // An app marker keeps the setting on only while its timer still runs: 600 seconds left keeps
    // it, none or -1 does not. A cli marker keeps it without a timer, unless the machine has
    // booted since.
    const std::vector<Case> cases = {
        {"app marker, no timer", "app", 100, std::nullopt, true},
        {"timer still running", "app", 100, 600.0, false},
        {"timer over", "app", 100, -1.0, true},
        {"command after boot", "cli", 100, std::nullopt, false},
        {"command before boot", "cli", sinceBoot + 10, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine.disabled = true;
        Prefs::setEnabledMarker(prefs(), EnabledMarker{fake.clock.now() - c.markerAgo, c.via});
        // Written in each round, empty or not, so the timer of the case before cannot decide this
        // one.
        Prefs::setAwakeUntil(prefs(), c.timerLeft ? std::optional<double>(fake.clock.now() + *c.timerLeft)
                                                  : std::nullopt);
        writeHold(hold("left", 5000));
        takeLog();
        takeCalls();
        launch();
        EXPECT_EQ(logged("Restored normal sleep left on from a previous session"), c.restored);
        EXPECT_EQ(controller->awake(), !c.restored);
        EXPECT_TRUE(logged(c.restored ? "state: off" : "state: on"));
        // A kept setting gets no check of marker, timer or holds here; only a restore has to clear
        // all three.
        if (c.restored) {
            EXPECT_FALSE(Prefs::enabledMarker(prefs()));
            EXPECT_FALSE(Prefs::awakeUntil(prefs()));
            EXPECT_TRUE(holdFiles().empty());
        }
        // The kept cases leave their marker and hold behind, and the next round must start without
        // them.
        Prefs::clearEnabledMarker(prefs());
        Holds::removeAll(files().holds);
    }
}

// One attempt without a prompt, then launch gives up: the state reads awake and the marker stays,
// still naming the app as the one who switched it on.
TEST_F(ControllerQuit, LaunchWithoutTheRuleLeavesTheSettingOn) {
    machine.disabled = true;
    machine.ruleWorks = false;
    Prefs::setEnabledMarker(prefs(), EnabledMarker{fake.clock.now() - 100, std::string("app")});
    launch();
    EXPECT_TRUE(
        logged("launch: sleep was left on from a previous session, and sudo wants a password to restore it"));
    EXPECT_EQ(controller->awake(), true);
    EXPECT_TRUE(Prefs::enabledMarker(prefs()));
    EXPECT_EQ(takeCalls(), Lines{"sudo 0 launch"}) << "no prompt at launch";
}

TEST_F(ControllerQuit, QuitRestoresSleepWithThePromptOnlyFromTheMenu) {
    // The first round ends with the rule broken and sleep still off, so both are reset before the
    // second launch.
    for (bool fromMenu : {true, false}) {
        SCOPED_TRACE(fromMenu);
        machine.ruleWorks = true;
        machine.disabled = false;
        launch();
        switchOn();
        // Broken only after the switch on, which needed the rule to get through without a prompt.
        machine.ruleWorks = false;
        machine.promptAnswered = false;
        takeLog();
        takeCalls();
        if (fromMenu) {
            controller->quit();
            // The rule fails, the prompt is refused, and then comes the same single attempt that
            // terminate makes on its own below.
            EXPECT_EQ(takeCalls(), (Lines{"sudo 0 quit", "admin 0 quit", "sudo 0 quit"}));
        } else {
            fake.loop.post([] {});
            controller->terminate();
            EXPECT_EQ(takeCalls(), Lines{"sudo 0 quit"});
        }
        const Lines lines = takeLog();
        EXPECT_EQ(lines.back(), "quit");
        // The reason has to stand directly before the closing line, hence the index from the end.
        EXPECT_EQ(lines[lines.size() - 2], "quit: lid sleep stays off, sudo wants a password");
        EXPECT_EQ(fake.loop.exitCode(), 0);
    }
}

// The rule works here, and what fails is ending the holder. The two attempts match the menu quit
// above, but without the admin call between them.
TEST_F(ControllerQuit, QuitSaysSoWhenTheOwnHolderWillNotEndAndAsksForNoPassword) {
    launch();
    switchOn();
    machine.ownEndFails = true;
    takeLog();
    takeCalls();
    controller->quit();
    EXPECT_EQ(takeCalls(), (Lines{"sudo 0 quit", "sudo 0 quit"})) << "no admin prompt";
    const Lines lines = takeLog();
    // Looked up rather than compared as a whole, so other lines may stand around it.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "quit: lid sleep stays off, the session's own inhibitor would not end"),
              lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "quit: lid sleep stays off, sudo wants a password"),
              lines.end());
}

TEST_F(ControllerQuit, QuitLeavesAloneWhatItDidNotSwitchOn) {
    launch();
    machine.disabled = true; // switched on by hand, no marker
    takeLog();
    controller->terminate();
    EXPECT_EQ(takeLog(), (Lines{"quit: disablesleep stays 1, it was set outside Owlstay", "quit"}));
    // Calls were not emptied after launch, so this covers launch as well as the quit.
    EXPECT_EQ(takeCalls(), Lines{});
}

TEST_F(ControllerQuit, QuitThatRestoresClearsTheMarkerAndTimer) {
    launch();
    // Chosen over a plain switch on because it stores a timer too, giving the quit both things to
    // clear.
    controller->stayAwake(3, "menu");
    settle();
    takeLog();
    controller->terminate();
    EXPECT_EQ(takeLog(), (Lines{"quit: disablesleep -> 0, normal sleep is back", "quit"}));
    EXPECT_FALSE(Prefs::enabledMarker(prefs()));
    EXPECT_FALSE(Prefs::awakeUntil(prefs()));
}

TEST_F(ControllerQuit, UpdateRelaunchKeepsTheCommandsSetting) {
    withUpdater = true;
    launch();
    machine.disabled = true;
    Prefs::setEnabledMarker(prefs(), EnabledMarker{fake.clock.now(), std::string("cli")});
    // Lets the controller read the setting as on, together with the command's marker, before it
    // quits.
    poll();
    updater->isRelaunching = true;
    takeLog();
    controller->terminate();
    EXPECT_EQ(takeLog(), Lines{"quit for an update: the command's flag stays"});
    EXPECT_EQ(machine.disabled, true);
}

TEST_F(ControllerQuit, UninstallQuitsWithoutRestoringSleep) {
    launch();
    switchOn();
    takeLog();
    takeCalls();
    uninstallRemoves = false;
    controller->uninstall();
    // The log is not emptied between the two attempts, so the single line expected below also
    // shows that the first logged nothing.
    EXPECT_FALSE(fake.loop.exitCode()) << "a cancelled uninstall changes nothing";
    uninstallRemoves = true;
    controller->uninstall();
    EXPECT_EQ(takeLog(), Lines{"quit"});
    EXPECT_EQ(takeCalls(), Lines{});
    EXPECT_EQ(fake.loop.exitCode(), 0);
}

TEST_F(ControllerQuit, QuitWhileASwitchOnWaitsStillRestoresSleep) {
    launch();
    takeLog();
    takeCalls();
    controller->toggle("menu"); // queued, not yet run
    controller->terminate();
    // The queued switch is run first and undone after it. Dropping it, or restoring before it ran,
    // would give other calls or leave sleep off.
    EXPECT_EQ(takeCalls(), (Lines{"sudo 1 menu", "sudo 0 quit"}));
    EXPECT_EQ(takeLog(), (Lines{"quit: disablesleep -> 0, normal sleep is back", "quit"}));
    EXPECT_FALSE(machine.disabled);
    EXPECT_FALSE(Prefs::enabledMarker(prefs()));
}

TEST_F(ControllerQuit, QuitWhileATurnOffWaitsClearsWhatTheTurnOffWouldHave) {
    launch();
    controller->stayAwake(2, "menu");
    settle();
    writeHold(hold("agent", 60));
    takeLog();
    takeCalls();
    controller->toggle("menu"); // queued, not yet run
    controller->terminate();
    // The waiting turn-off already does the work, so quitting adds no switch of its own, yet
    // marker, timer and holds must still go.
    EXPECT_EQ(takeCalls(), Lines{"sudo 0 menu"});
    EXPECT_EQ(takeLog(), (Lines{"menu: disablesleep -> 0", "quit"}));
    EXPECT_FALSE(Prefs::enabledMarker(prefs()));
    EXPECT_FALSE(Prefs::awakeUntil(prefs()));
    EXPECT_TRUE(holdFiles().empty()) << "a relaunch must not mistake them for live holds";
}

TEST_F(ControllerQuit, TheLastStatusSaysTheAppIsGoneAndSleepIsBack) {
    launch();
    switchOn();
    controller->terminate();
    // Read after terminate, so this is the last status written to disk.
    const auto status = nlohmann::json::parse(readFile(files().status));
    EXPECT_EQ(status["app_running"], false);
    EXPECT_EQ(status["awake"], false);
}

TEST_F(ControllerQuit, ASwitchWhoseMarkerCannotBeSavedIsStillRestoredAtQuit) {
    launch();
    // Set after launch and before the switch, so it is the switch's own marker that cannot be
    // stored.
    fake.preferences.failWrites = true;
    takeNotices();
    switchOn();
    EXPECT_FALSE(Prefs::enabledMarker(prefs()));
    const auto notices = takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], std::string(Copy::notSavedTitle) + " | " + std::string(Copy::notSavedMessage));
    takeLog();
    controller->terminate();
    // With no marker on disk the quit still restores, unlike a setting made by hand, so the
    // controller has to remember its own switch while it runs.
    EXPECT_FALSE(machine.disabled);
    EXPECT_TRUE(logged("quit: disablesleep -> 0, normal sleep is back"));
}

} // namespace
} // namespace owl::test
