/*
 * Exercises switching while the app runs: from the menu or hotkey, by timer and by the guards,
 * including the ways a switch can fail. A request is queued, the worker half performs it, and the
 * result comes back on the main loop; settling runs both halves, and some tests stop in between to
 * let a command interfere. Taking the log, calls or notices also empties them, so each comparison
 * covers what came since the last take. Tests with several rounds launch anew in each and must
 * undo what the round before left in the machine and the preferences.
 */
#include "tests/app/ControllerFixture.h"

#include "agent/HoldsStore.h"

#include <nlohmann/json.hpp>

namespace owl::test {
namespace {

using Lines = std::vector<std::string>;

class ControllerSwitch : public ControllerFixture {};

TEST_F(ControllerSwitch, SwitchesOnAndOffFromTheMenu) {
    launch();
    ASSERT_EQ(controller->awake(), false);
    // Empties what launch recorded, so the comparisons after the switch see nothing else.
    takeLog();
    takeCalls();
    takeNotices();

    switchOn();
    EXPECT_EQ(takeCalls(), Lines{"sudo 1 menu"});
    EXPECT_EQ(takeLog(), Lines{"menu: disablesleep -> 1"});
    EXPECT_EQ(takeNotices(), Lines{"Awake with the lid closed | Close it. Your agents keep running."});
    EXPECT_TRUE(controller->activityHeld());
    const auto marker = Prefs::enabledMarker(prefs());
    ASSERT_TRUE(marker);
    // The marker names the app, while the origin "menu" shows up only in the log and the calls.
    EXPECT_EQ(marker->via, "app");
    EXPECT_EQ(nlohmann::json::parse(readFile(files().status))["awake"], true);

    // The hold goes straight to disk, and the controller learns of it at the next poll.
    writeHold(hold("agent", 30));
    poll();
    ASSERT_EQ(controller->holds().size(), 1u);
    takeLog();

    controller->toggle("menu");
    settle();
    // The order matters: holds are cleared once the switch is done, so a turn-off that fails need
    // not have thrown them away.
    EXPECT_EQ(takeLog(), (Lines{"menu: disablesleep -> 0", "holds cleared: menu"}));
    EXPECT_EQ(takeNotices(), Lines{"Sleeps when the lid closes | Back to normal."});
    EXPECT_TRUE(holdFiles().empty());
    EXPECT_FALSE(Prefs::enabledMarker(prefs()));
    EXPECT_FALSE(controller->activityHeld());
    EXPECT_EQ(takeCalls(), Lines{"sudo 0 menu"});
}

// `owlstay on` that completes after the app's turn-off took effect, before the app has seen it done:
// the command's switch came last, so its marker and hold are its own and stay.
TEST_F(ControllerSwitch, ACommandThatSwitchesOnWhileATurnOffFinishesKeepsItsHoldAndMarker) {
    // The command writes whole seconds: a hold of the very second the turn-off was asked is its own.
    for (const double later : {1.0, 0.0}) {
        SCOPED_TRACE(later);
        // The first round ends awake with the command's hold and marker, which would otherwise be
        // taken for this round's.
        Holds::removeAll(files().holds);
        Prefs::clearEnabledMarker(prefs());
        machine.disabled = false;
        launch();
        switchOn();
        writeHold(hold("before", 30));
        poll();
        // Puts five seconds between the older hold and the turn-off, so the two cannot fall into
        // the same second.
        fake.clock.advance(5);

        controller->toggle("menu");
        work.runAll(); // the switch has run; its result waits on the main loop
        ASSERT_EQ(machine.disabled, false);
        // With 1.0 the command comes a second after the turn-off was asked, with 0.0 in the same
        // second, the closest case that must still be kept.
        fake.clock.advance(later);
        machine.disabled = true; // the command's own switch, then its marker and hold
        Prefs::setEnabledMarker(prefs(), EnabledMarker{fake.clock.now(), std::string("cli")});
        writeHold(hold("agent", 0));
        // Delivers the waiting result. Its clean-up now meets the command's marker and hold and
        // must pass over both, while taking the older hold away.
        settle();

        EXPECT_EQ(Prefs::enabledMarker(prefs())->via, "cli");
        ASSERT_EQ(holdFiles().size(), 1u);
        EXPECT_EQ(holdFiles()[0].id, "agent") << "the hold from before the turn-off is cleared with it";
        poll();
        EXPECT_EQ(controller->awake(), true);
        EXPECT_EQ(controller->holds().size(), 1u) << "the command's session is kept, and ends keeping-awake";
    }
}

// The command's switch found the holder still alive (nothing to do) and wrote its hold and marker, then
// the turn-off ended the holder: the hold survives and keeping awake is switched on again for it, as the
// command's session; a guard that would turn it straight off wins instead.
TEST_F(ControllerSwitch, AHoldMadeWhileATurnOffRunsSurvivesWithKeepingAwakeSwitchedOnAgain) {
    for (const bool guardTrips : {false, true}) {
        SCOPED_TRACE(guardTrips ? "the battery guard" : "no guard");
        Holds::removeAll(files().holds);
        Prefs::clearEnabledMarker(prefs());
        machine.disabled = false;
        // High enough that the switch on below is not refused by the guard.
        fake.power.battery(80, true);
        launch();
        switchOn();
        // Lowered after the switch on with no time passed since, so the guard has not acted yet
        // and the menu's turn-off is what runs first.
        fake.power.battery(guardTrips ? 5 : 80, true);
        fake.clock.advance(5);
        takeCalls();
        takeLog();

        controller->toggle("menu");
        // The turn-off is queued but has not run; the command's hold is a second younger than the
        // request.
        fake.clock.advance(1);
        Prefs::setEnabledMarker(prefs(), EnabledMarker{fake.clock.now(), std::string("cli")});
        writeHold(hold("agent", 0));
        settle(); // the turn-off ends the holder the command found alive
        if (guardTrips) {
            // No second call follows: the guard is asked before switching on again, not after.
            EXPECT_EQ(takeCalls(), Lines{"sudo 0 menu"});
            EXPECT_EQ(controller->awake(), false);
            EXPECT_TRUE(logged("hold: not switching on, the battery guard would turn it straight off"));
            pass(5);
            EXPECT_TRUE(holdFiles().empty()) << "a hold the guard overrules goes, as any while asleep";
            continue;
        }
        // The second switch has its own origin, "hold", which tells it apart from one asked for in
        // the menu.
        EXPECT_EQ(takeCalls(), (Lines{"sudo 0 menu", "sudo 1 hold"}));
        EXPECT_EQ(controller->awake(), true);
        EXPECT_TRUE(machine.disabled);
        EXPECT_TRUE(logged(
            "hold: a command held while keeping awake was being turned off, switching on again for it"));
        EXPECT_EQ(Prefs::enabledMarker(prefs())->via, "cli") << "the command's session, ended with its holds";
        ASSERT_EQ(holdFiles().size(), 1u);
        EXPECT_EQ(controller->holds().size(), 1u);
        // More time shows that the kept hold is not cleared late and the new session does not end
        // by itself.
        pass(10);
        EXPECT_EQ(controller->awake(), true);
        EXPECT_EQ(holdFiles().size(), 1u);
    }
}

TEST_F(ControllerSwitch, IgnoresSwitchesWhileBusyOrUnknown) {
    // An unreadable setting leaves the state unknown, and a toggle would not know which way to go.
    // Both requests are dropped, not saved for later.
    machine.readable = false;
    launch();
    controller->toggle("menu");
    controller->stayAwake(2, "menu");
    settle();
    EXPECT_EQ(takeCalls(), Lines{}) << "nothing switches while the setting is unknown";

    machine.readable = true;
    poll();
    controller->toggle("menu");
    // Arrives while the first is still queued. Had it been accepted, a call switching off again
    // would follow.
    controller->toggle("hotkey");
    settle();
    EXPECT_EQ(takeCalls(), Lines{"sudo 1 menu"});
}

TEST_F(ControllerSwitch, GuardRefusesToSwitchOn) {
    struct Case {
        const char* name;
        int percent;
        bool onBattery;
        bool unpluggedGuard;
        std::string line;
        std::string notice;
    };
    // The first case has 18%, under the 20% limit. The second has 90%, well clear of it, so only
    // the unplugged guard can be what refuses.
    const std::vector<Case> cases = {
        {"battery", 18, true, false, "menu: not switching on, the battery guard would turn it straight off",
         "Not staying awake | Battery 18%. Plug in to stay awake."},
        {"unplugged", 90, true, true,
         "menu: not switching on, the unplugged guard would turn it straight off",
         "Not staying awake | It’s on battery, and you asked it to sleep when unplugged. Plug in to stay "
         "awake."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.power.battery(c.percent, c.onBattery);
        Prefs::setUnpluggedGuard(prefs(), c.unpluggedGuard);
        launch();
        takeLog();
        takeNotices();
        takeCalls();
        controller->stayAwake(2, "menu");
        settle();
        EXPECT_EQ(takeLog(), Lines{c.line});
        EXPECT_EQ(takeNotices(), Lines{c.notice});
        // The refusal comes before anything is queued, so there is neither a call nor a busy state
        // left behind.
        EXPECT_EQ(takeCalls(), Lines{});
        EXPECT_FALSE(controller->busy());
    }
}

TEST_F(ControllerSwitch, TimerChoicesWhileAwakeOnlyMoveTheTimer) {
    launch();
    switchOn();
    takeLog();
    takeCalls();
    takeNotices();

    // Already awake, so there is nothing to switch: the request changes the stored timer and makes
    // no call and no notice.
    controller->stayAwake(2, "menu");
    settle();
    EXPECT_EQ(takeLog(), Lines{"menu: timer set to 2h"});
    // Two hours are 7200 seconds, counted from the fake clock, which stands still between the
    // request and this line.
    EXPECT_EQ(Prefs::awakeUntil(prefs()), fake.clock.now() + 7200);
    ASSERT_TRUE(controller->picked());
    EXPECT_EQ(controller->picked()->hours, 2);

    // No hours means no end, so the stored time and the choice shown as picked both go.
    controller->stayAwake(std::nullopt, "menu");
    settle();
    EXPECT_EQ(takeLog(), Lines{"menu: timer cleared, until turned off"});
    EXPECT_FALSE(Prefs::awakeUntil(prefs()));
    EXPECT_FALSE(controller->picked());
    EXPECT_EQ(takeCalls(), Lines{});
    EXPECT_EQ(takeNotices(), Lines{});
}

// A tray that says where its icon is gets the switch's notice at the icon; one that does not, at the top.
TEST_F(ControllerSwitch, TheSwitchNoticeHangsAtTheIconWhereTheTraySaysWhereItIs) {
    launch();
    // Set before the switch, since the notice takes its place from the frame the tray reports at
    // that time.
    statusItem.frame = ScreenRect{1200, 0, 24, 24};
    switchOn();
    ASSERT_FALSE(fake.notices.opened.empty());
    EXPECT_TRUE(fake.notices.opened.back().notice.pointer.has_value());
    // From here the tray gives no position, and the turn-off's notice must come without a pointer.
    statusItem.frame.reset();
    controller->toggle("menu");
    settle();
    EXPECT_FALSE(fake.notices.opened.back().notice.pointer.has_value());
}

TEST_F(ControllerSwitch, FallsBackToThePromptWithoutTheRule) {
    machine.ruleWorks = false;
    launch();
    takeNotices();
    takeLog();

    switchOn();
    // The prompt is the second try, with the same value and origin as the failed first one.
    EXPECT_EQ(takeCalls(), (Lines{"sudo 1 menu", "admin 1 menu"}));
    EXPECT_EQ(takeNotices(), Lines{"Awake with the lid closed | Timers and low-battery sleep need setup "
                                   "first. Choose Set up… in the "
                                   "menu."});
    EXPECT_EQ(controller->awake(), true);

    // A cancelled prompt changes nothing and re-reads the setting.
    machine.promptAnswered = false;
    controller->toggle("menu");
    settle();
    EXPECT_EQ(controller->awake(), true);
    EXPECT_FALSE(controller->busy());
    // Only a turn-off that nobody asked for may set this. A cancelled menu request must not, or
    // the guards would stand back afterwards.
    EXPECT_FALSE(controller->autoOffFailed());
    EXPECT_FALSE(loggedStarting("menu: disablesleep -> 0"));
    EXPECT_EQ(takeNotices(), Lines{}) << "whoever dismissed the prompt knows";
}

// A prompt that ended any other way is said in a notice with its reason, and the state stays.
TEST_F(ControllerSwitch, APromptThatFailedSaysWhyInANotice) {
    machine.ruleWorks = false;
    launch();
    takeNotices();
    machine.promptAnswered = false;
    // The first message has a second paragraph, and only its first line reaches the notice, closed
    // with a full stop. The second is recognised by its code, and a fixed sentence replaces its
    // text.
    const struct {
        AdminError failure;
        const char* notice;
    } cases[] = {
        {{127, "Error executing command as another user: Not authorized\n\nThis incident has been reported."},
         "Not staying awake | Owlstay couldn’t switch: Error executing command as another user: Not "
         "authorized."},
        {{adminPromptUnavailable, "Error creating textual authentication agent"},
         "Not staying awake | Owlstay couldn’t switch: no password prompt can open on this desktop."},
    };
    for (const auto& c : cases) {
        machine.promptFailure = c.failure;
        switchOn();
        EXPECT_EQ(controller->awake(), false);
        EXPECT_EQ(takeNotices(), Lines{c.notice});
    }
    // Gets awake with a working prompt so that the turn-off can fail next. The failure set in the
    // last round is still in place, hence the same reason under the "Still awake" title.
    machine.promptAnswered = true;
    switchOn();
    takeNotices();
    machine.promptAnswered = false;
    controller->toggle("menu");
    settle();
    EXPECT_EQ(controller->awake(), true);
    EXPECT_EQ(takeNotices(),
              Lines{"Still awake | Owlstay couldn’t switch: no password prompt can open on this "
                    "desktop."});
}

// The session's own holder will not end: root's switch could only make it look ended, so no prompt;
// the state stays, and the menu's switch says so.
TEST_F(ControllerSwitch, AnOwnHolderThatWillNotEndIsReportedAndKeptNeverHandedToThePrompt) {
    launch();
    switchOn();
    takeNotices();
    takeCalls();
    // The rule still works, so the failure can only come from ending the holder.
    machine.ownEndFails = true;
    controller->toggle("menu");
    settle();
    EXPECT_EQ(takeCalls(), Lines{"sudo 0 menu"}) << "no admin prompt";
    EXPECT_EQ(controller->awake(), true);
    EXPECT_FALSE(controller->busy());
    EXPECT_TRUE(loggedStarting("menu: the session's own inhibitor would not end, so it stays awake"));
    EXPECT_FALSE(loggedStarting("menu: disablesleep -> 0"));
    EXPECT_EQ(takeNotices(),
              Lines{"Still awake | Owlstay couldn’t let go of keeping this computer awake. The "
                    "log says why; try again."});

    // The failed attempt must not block later ones: the same menu switch goes through as soon as
    // the holder ends.
    machine.ownEndFails = false;
    controller->toggle("menu");
    settle();
    EXPECT_EQ(controller->awake(), false) << "once it ends, it is off";
}

TEST_F(ControllerSwitch, WithoutALoginManagerASwitchSaysWhyAndAsksForNoPassword) {
    // The rule is tried once and the answer is final. A password could not help, so the admin call
    // that follows a missing rule is left out.
    machine.noLoginManager = true;
    launch();
    takeNotices();
    takeCalls();
    controller->toggle("menu");
    settle();
    EXPECT_EQ(takeCalls(), Lines{"sudo 1 menu"}) << "no admin prompt";
    EXPECT_EQ(controller->awake(), false);
    EXPECT_FALSE(controller->busy());
    EXPECT_TRUE(
        loggedStarting("menu: no login manager answers, so nothing here can keep the computer awake"));
    EXPECT_EQ(takeNotices(), Lines{std::string(Copy::noLoginManagerTitle) + " | " +
                                   std::string(Copy::noLoginManagerMessage)});
}

TEST_F(ControllerSwitch, ASwitchOnThatNothingAllowsBeforeSetupSaysWhyAndOpensSetup) {
    // It takes all three to open setup: no rule, no answered prompt and setup not done. The second
    // half changes just the last of them.
    machine.ruleWorks = false;
    machine.promptAnswered = false;
    setup.complete = false;
    launch();
    takeNotices();
    // Launch may show setup by itself, so the count is compared with this value and not with zero.
    const int shownAtLaunch = setup.shown;

    switchOn();
    EXPECT_EQ(controller->awake(), false);
    EXPECT_EQ(takeNotices(), Lines{"Not staying awake | This session can’t keep the computer awake by "
                                   "itself, and setup isn’t done. Setup is open."});
    EXPECT_EQ(setup.shown, shownAtLaunch + 1);

    // Once set up, a refused prompt is only that.
    setup.complete = true;
    switchOn();
    EXPECT_EQ(takeNotices(), Lines{});
    EXPECT_EQ(setup.shown, shownAtLaunch + 1);
}

TEST_F(ControllerSwitch, BatteryTurnOffWithTheLidShutAndNoRuleWaitsForTheLid) {
    launch();
    switchOn();
    // Taken away after the switch on, which still went through by the rule; from here a turn-off
    // would need the prompt.
    machine.ruleWorks = false;
    // The first value is the lid being shut, the second whether shutting it would normally send
    // the machine to sleep.
    machine.lid = Lid{true, true};
    fake.power.battery(18, true);
    takeLog();
    takeCalls();

    pass(5);
    EXPECT_EQ(takeLog(),
              (Lines{"battery: turning off (18% on battery)",
                     "battery: no rule and the lid is shut, so no password prompt: it stays awake until "
                     "the lid opens"}));
    // The display goes dark and the hook runs before the attempt to switch. The missing admin call
    // is the point: nobody could answer a prompt behind a shut lid.
    EXPECT_EQ(takeCalls(), (Lines{"displayoff", "before-sleep battery 18 closed 60", "sudo 0 battery"}));
    EXPECT_EQ(controller->awake(), true);
    EXPECT_TRUE(controller->autoOffFailed());

    pass(5);
    // The battery is still at 18%, but after the failure the guard rests instead of repeating hook
    // and attempt at every check.
    EXPECT_EQ(takeCalls(), Lines{}) << "no guard while the turn-off could not run";

    machine.lid = Lid{false, true};
    pass(5);
    // The open lid is the change that wakes the guard again. This time the prompt may follow the
    // failed rule, and it is answered.
    EXPECT_EQ(takeCalls(), (Lines{"before-sleep battery 18 open 60", "sudo 0 battery", "admin 0 battery"}));
    EXPECT_EQ(controller->awake(), false);
    // The reason quotes the limit of 20%, not the 18% that was measured.
    EXPECT_EQ(controller->reason(),
              "Went to sleep at 20% battery (" + fake.localTime.shortTime(fake.clock.now()) + ")");
}

// The guards stop switching on, never switching off.
TEST_F(ControllerSwitch, AfterAFailedAutoOffTheMenuStillSwitchesOff) {
    launch();
    switchOn();
    machine.ruleWorks = false;
    machine.lid = Lid{true, true};
    fake.power.battery(10, true);
    pass(5);
    ASSERT_TRUE(controller->autoOffFailed());
    ASSERT_EQ(controller->awake(), true);
    takeLog();

    // The battery stays at 10%, so a switch on would be refused now; switching off must not pass
    // through that check.
    machine.ruleWorks = true;
    controller->toggle("menu");
    settle();
    EXPECT_EQ(controller->awake(), false);
    // Just the first line is compared, as clearing up may log more after it.
    EXPECT_EQ(takeLog().front(), "menu: disablesleep -> 0");
}

// A guard's turn-off that failed says so as the menu's would, and stops judging until things change.
TEST_F(ControllerSwitch, AnAutomaticTurnOffThatFailedSaysWhy) {
    // One cause per round: a holder that will not end, or a missing rule with a prompt that fails.
    const struct {
        bool ownEndFails;
        const char* notice;
    } cases[] = {
        {true, "Still awake | Owlstay couldn’t let go of keeping this computer awake. The log says why; try "
               "again."},
        {false, "Still awake | Owlstay couldn’t switch: Not authorized."},
    };
    for (const auto& c : cases) {
        machine.disabled = false;
        // The round before ended at 10%, where the guard would refuse the switch on.
        fake.power.battery(80, true);
        launch();
        switchOn();
        machine.ownEndFails = c.ownEndFails;
        // The rule works exactly when the holder is the one to fail, so the two causes never mix.
        machine.ruleWorks = c.ownEndFails;
        machine.promptAnswered = false;
        machine.promptFailure = AdminError{127, "Not authorized"};
        takeNotices();
        fake.power.battery(10, true);
        pass(5);
        EXPECT_TRUE(controller->autoOffFailed());
        EXPECT_EQ(controller->awake(), true);
        EXPECT_EQ(takeNotices(), Lines{c.notice});
        // Back to a machine that obeys, as the next round has to switch on before it can fail.
        machine.ownEndFails = false;
        machine.ruleWorks = true;
        machine.promptAnswered = true;
    }
}

TEST_F(ControllerSwitch, SleepsAtOnceAfterATurnOffWithTheLidShut) {
    for (bool closingSleeps : {true, false}) {
        SCOPED_TRACE(closingSleeps);
        machine.disabled = false;
        launch();
        controller->stayAwake(1, "menu");
        settle();
        // Shut only after the session has begun. The second value varies: if closing the lid would
        // not put the machine to sleep, the app must not do so either.
        machine.lid = Lid{true, closingSleeps};
        takeCalls();
        takeNotices();
        // One second past the hour of 3600, so the timer is over.
        pass(3601);
        const Lines calls = takeCalls();
        // Searched for among the calls, as the turn-off itself records others.
        const bool slept = std::find(calls.begin(), calls.end(), "sleepnow timer") != calls.end();
        EXPECT_EQ(slept, closingSleeps);
        EXPECT_TRUE(logged("timer: turning off"));
        EXPECT_EQ(takeNotices(), Lines{}) << "no notice while the lid is shut";
        // Opened again so that the next round starts its session with the lid up.
        machine.lid = Lid{false, true};
    }
}

TEST_F(ControllerSwitch, SwitchingOnWithALowBatteryWarns) {
    struct Case {
        int percent;
        bool guard;
        std::string message;
    };
    // At 30% the warning still appears, at 31% it does not. With the guard off the text says so
    // instead of promising to sleep at 20%.
    const std::vector<Case> cases = {
        {30, true, "Battery 30%. It sleeps at 20%."},
        {25, false, "Battery 25%. Sleeping at 20% is turned off."},
        {31, true, "Close it. Your agents keep running."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        fake.power.battery(c.percent, true);
        Prefs::setBatteryGuard(prefs(), c.guard);
        // The round before left the machine awake, and a switch would then turn it off.
        machine.disabled = false;
        launch();
        takeNotices();
        switchOn();
        EXPECT_EQ(takeNotices(), Lines{"Awake with the lid closed | " + c.message});
    }
}

} // namespace
} // namespace owl::test
