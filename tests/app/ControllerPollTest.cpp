/*
 * Runs a controller through polls against a faked machine, clock, power source, network and work
 * queue. A test sets the faked facts, lets a poll gather and apply them, then checks the log, the
 * notices, the script and display calls, the hold files, the preferences and the status file.
 * Gathering and switching are queued tasks, so settle() has to run before their results can be
 * checked. The take functions empty what they return, so a test calls them just before the step it
 * measures.
 */
#include "tests/app/ControllerFixture.h"

#include "base/Names.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

namespace owl::test {
namespace {

using Lines = std::vector<std::string>;

// Adds nothing to the fixture but the suite's name. GoogleTest builds a new object for each test,
// so no hold, preference or log line carries over from one test to the next.
class ControllerPoll : public ControllerFixture {};

TEST_F(ControllerPoll, FirstPollWithTheSettingOnKeepsItOn) {
    // Set before launch, so the first poll finds the setting on without any switch by the
    // controller.
    machine.disabled = true;
    launch();
    EXPECT_TRUE(logged("state: on"));
    EXPECT_EQ(controller->awake(), true);
    EXPECT_TRUE(controller->activityHeld());
    EXPECT_EQ(activity.reasons, Lines{"Keeping this computer awake with the lid closed"});
    // Being on with neither a timer nor a hold is no reason to end: both of those paths must stay
    // silent.
    EXPECT_FALSE(loggedStarting("timer: ") || loggedStarting("sessions: "));
    EXPECT_EQ(controller->polls(), 1);
}

TEST_F(ControllerPoll, SettingTurnedOffFromOutsideClearsTheHolds) {
    launch();
    switchOn();
    writeHold(hold("build", 100));
    poll();
    takeLog();

    // Changes the machine behind the controller's back, with no toggle, so the next poll alone has
    // to notice it.
    machine.disabled = false;
    poll();
    EXPECT_EQ(takeLog(), (Lines{"state: off", "holds cleared: turned off from outside"}));
    EXPECT_TRUE(holdFiles().empty());
    EXPECT_FALSE(controller->activityHeld());
}

// Pins the boundary between a hold just written and a settled one: with 1 the file stays, with 2
// it is cleared. A command may write its hold shortly before the setting reads on, and clearing
// that at once would lose it.
TEST_F(ControllerPoll, WhileOffOnlySettledHoldsAreCleared) {
    launch();
    writeHold(hold("fresh", 1)); // files keep whole seconds
    writeHold(hold("old", 2));
    takeLog();
    poll();
    EXPECT_EQ(takeLog(), Lines{"holds cleared: normal sleep is on (old)"});
    const auto left = holdFiles();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().id, "fresh");
}

TEST_F(ControllerPoll, TimerEndsAndAStoredTimerIsDroppedWhileOff) {
    launch();
    controller->stayAwake(1, "menu");
    settle();
    takeLog();
    takeNotices();
    // The 1 given to stayAwake is in hours, so 3600 seconds reach exactly the timer's end.
    pass(3600);
    const Lines lines = takeLog();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "timer: turning off");
    EXPECT_EQ(controller->reason(), "Timer ended at " + fake.localTime.shortTime(fake.clock.now()));
    EXPECT_EQ(takeNotices(), Lines{"Sleeps when the lid closes | Timer ended at " +
                                   fake.localTime.shortTime(fake.clock.now()) + "."})
        << "the notice says which turned it off";
    EXPECT_FALSE(Prefs::awakeUntil(prefs()));

    // A timer left in the preferences while the setting reads off goes without a word.
    Prefs::setAwakeUntil(prefs(), fake.clock.now() + 600);
    // The stored end is still 600 seconds ahead, so it is the setting being off that drops it, not
    // its expiry.
    poll();
    EXPECT_EQ(takeLog(), Lines{});
    EXPECT_FALSE(Prefs::awakeUntil(prefs()));
    EXPECT_FALSE(controller->awakeUntil());
}

TEST_F(ControllerPoll, ScreenGoesOffWhenTheLidClosesUnlessAnExternalDisplayIsOn) {
    for (bool external : {false, true}) {
        SCOPED_TRACE(external);
        fake.power.displayList = std::vector<Display>{{1, true}};
        if (external) {
            fake.power.displayList->push_back({2, false});
        }
        machine.lid = Lid{false, true};
        launch();
        switchOn();
        takeCalls();
        takeLog();
        // The lid goes from open to closed between two polls, and that change is what the screen
        // follows. The second value is false only in the round with an external display.
        machine.lid = Lid{true, !external};
        poll();
        if (external) {
            EXPECT_TRUE(logged("lid closed: an external display is on, its screen stays on"));
            EXPECT_EQ(takeCalls(), Lines{});
        } else {
            EXPECT_EQ(takeCalls(), Lines{"displayoff"});
        }
        // Both rounds share one machine, so the setting goes back to off for the next launch and
        // its switchOn().
        machine.disabled = false;
    }
}

// The gathering is queued ahead of the switch and reads the setting as on. Applied, it would log
// "state: on"; the exact comparison of the log shows that starting a switch makes the earlier
// poll's result void.
TEST_F(ControllerPoll, APollGatheredBeforeASwitchIsDiscarded) {
    launch();
    takeLog();
    controller->pollNow();      // gathering waits on the queue
    machine.disabled = true;    // someone switches it on by hand meanwhile
    controller->toggle("menu"); // the switch starts before the gathering is applied
    settle();
    EXPECT_EQ(takeLog(), Lines{"menu: disablesleep -> 1"}) << "the stale poll logs nothing";
}

TEST_F(ControllerPoll, SessionsEndAfterTheLastHoldIsQuietForTenMinutes) {
    launch();
    Prefs::setEnabledMarker(prefs(), EnabledMarker{fake.clock.now(), std::string("cli")});
    machine.disabled = true;
    Hold agent = hold("agent", 3600);
    // Released 30 seconds ago, the hold is still within its 600 quiet seconds, so the first poll
    // keeps it. After pass(600) it has been quiet for 630 and ends.
    agent.released = fake.clock.now() - 30;
    writeHold(agent);
    poll();
    EXPECT_EQ(controller->holds().size(), 1u);
    takeLog();
    takeCalls();

    pass(600);
    const Lines lines = takeLog();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "hold released: agent, quiet for 10 minutes"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "sessions: turning off"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "sessions: disablesleep -> 0"), lines.end());
    const Lines calls = takeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "before-sleep sessions 80 open 60"), calls.end());
    EXPECT_EQ(controller->reason(), "All sessions done (" + fake.localTime.shortTime(fake.clock.now()) + ")");
    EXPECT_TRUE(holdFiles().empty());
    EXPECT_FALSE(Prefs::enabledMarker(prefs()));
    const auto status = nlohmann::json::parse(readFile(files().status));
    EXPECT_EQ(status["awake"], false);
    EXPECT_EQ(status["last_reason"], *controller->reason());
    EXPECT_TRUE(status["holds"].empty());
}

// Switched on by hand, then an agent's `owlstay on` took the marker: the end of its hold hands keeping
// awake back to the user instead of ending it.
TEST_F(ControllerPoll, TheEndOfACommandsHoldLeavesOnWhatTheUserSwitchedOn) {
    launch();
    // The toggle is what separates this from the test before, where the setting was simply found
    // on: the controller remembers that the user switched it on, even after the marker below is
    // overwritten with "cli".
    controller->toggle("menu");
    settle();
    ASSERT_EQ(controller->awake(), true);
    Prefs::setEnabledMarker(prefs(), EnabledMarker{fake.clock.now(), std::string("cli")});
    Hold agent = hold("agent", 3600);
    agent.released = fake.clock.now() - 30;
    writeHold(agent);
    poll();
    takeLog();

    pass(600);
    const Lines lines = takeLog();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "sessions: the last hold ended; keeping awake stays on, as it was switched on here"),
              lines.end())
        << testing::PrintToString(lines);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "sessions: turning off"), lines.end());
    EXPECT_EQ(controller->awake(), true);
    EXPECT_TRUE(holdFiles().empty());
    ASSERT_TRUE(Prefs::enabledMarker(prefs()));
    EXPECT_EQ(Prefs::enabledMarker(prefs())->via, "app") << "the user's again";
    // Another ten minutes show that the turn-off was dropped and not merely put off.
    pass(600);
    EXPECT_EQ(controller->awake(), true);
}

// One poll where the last session ends and a guard trips: the guard is the reason given.
TEST_F(ControllerPoll, AGuardThatTripsAsTheSessionsEndIsTheReasonGiven) {
    launch();
    Prefs::setEnabledMarker(prefs(), EnabledMarker{fake.clock.now(), std::string("cli")});
    machine.disabled = true;
    Hold agent = hold("agent", 3600);
    agent.released = fake.clock.now() - 30;
    writeHold(agent);
    poll();
    takeLog();
    takeCalls();

    // The clock jumps in one step, with no polls between, so a single poll finds the hold quiet
    // for 630 seconds and the battery at 12%. Using pass() here would let polls in between see
    // just one of the two.
    fake.clock.advance(600);
    fake.power.battery(12, true);
    poll();
    const Lines lines = takeLog();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "battery: turning off (12% on battery)"), lines.end())
        << testing::PrintToString(lines);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "sessions: turning off"), lines.end());
    const Lines calls = takeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "before-sleep battery 12 open 60"), calls.end())
        << testing::PrintToString(calls);
    EXPECT_EQ(controller->reason(),
              "Went to sleep at 20% battery (" + fake.localTime.shortTime(fake.clock.now()) + ")");
}

TEST_F(ControllerPoll, ATurnOffCutShortLeavesTheNextLaunchTheSameDecision) {
    Prefs::setEnabledMarker(prefs(), EnabledMarker{fake.clock.now() - 3600, std::string("cli")});
    machine.disabled = true;
    Hold agent = hold("agent", 3600);
    agent.released = fake.clock.now() - 700;
    writeHold(agent);
    // Started step by step, so the loop below can stop between the logged decision and the switch.
    // The hold has been quiet for 700 seconds, past its 600, so the first polls already end it.
    // The limit of 10 rounds makes a missing log line fail the test instead of hanging it.
    make();
    controller->applicationDidFinishLaunching();
    for (int round = 0; round < 10 && !logged("sessions: turning off"); ++round) {
        work.runAll();
        fake.loop.drain();
    }
    ASSERT_TRUE(logged("sessions: turning off"));
    // The process dies during the before-sleep script: the switch never runs.
    EXPECT_EQ(holdFiles().size(), 1u) << "the ended hold's file must outlive the turn-off it started";
    controller.reset();
    // Dropping the queued tasks loses the switch, so the setting is still on and the hold file
    // still there for the next launch to decide from.
    work.tasks.clear();

    log.clear();
    launch();
    EXPECT_TRUE(logged("sessions: disablesleep -> 0"));
    EXPECT_FALSE(machine.disabled);
    EXPECT_TRUE(holdFiles().empty());
}

TEST_F(ControllerPoll, AHoldNameCannotForgeALogLine) {
    launch();
    switchOn();
    Hold forged = hold("agent", 3600);
    // Written raw, the line break would start a second log line that looks like a real one with
    // its own time. The log must show it as a backslash and an n, keeping the whole name on one
    // line.
    forged.name = "x\n2026-12-16T10:00:00.000Z quit: disablesleep -> 0, normal sleep is back";
    forged.released = fake.clock.now() - 700;
    writeHold(forged);
    takeLog();
    poll();
    EXPECT_TRUE(logged("hold released: x\\n2026-12-16T10:00:00.000Z quit: disablesleep -> 0, normal sleep is "
                       "back, quiet for 10 minutes"))
        << ::testing::PrintToString(takeLog());
}

TEST_F(ControllerPoll, RequestsWhileAPollWaitsJoinIt) {
    launch();
    const int before = controller->polls();
    for (int i = 0; i < 3000; ++i) {
        controller->pollNow();
    }
    EXPECT_EQ(work.tasks.size(), 1u);
    settle();
    EXPECT_EQ(controller->polls(), before + 1);
    // The mark that a poll is waiting has to be cleared once it has gathered; if it stayed set,
    // later requests would join a poll that is already over.
    controller->pollNow();
    EXPECT_EQ(work.tasks.size(), 1u) << "once it has gathered, the next request polls again";
}

TEST_F(ControllerPoll, APollCanGatherOnTheLoopsOwnThreadWhileSwitchesStayOnTheWorkQueue) {
    InlineQueue onLoop;
    // Set before launch, so the controller gathers through this queue from its first poll on.
    reads = &onLoop;
    launch();
    const int before = controller->polls();
    machine.disabled = true;
    controller->pollNow();
    EXPECT_TRUE(work.tasks.empty()) << "nothing for the work queue to gather";
    // Gathering has already run inside pollNow(); the loop still has to be drained for the result
    // to be applied and counted.
    fake.loop.drain();
    EXPECT_EQ(controller->polls(), before + 1);
    EXPECT_EQ(controller->awake(), true);
    EXPECT_TRUE(logged("state: on"));

    controller->toggle("menu");
    EXPECT_FALSE(work.tasks.empty()) << "a switch still goes to the work queue";
    controller->pollNow();
    EXPECT_EQ(controller->polls(), before + 1) << "no poll while a switch is under way";
    settle();
    EXPECT_EQ(controller->awake(), false);
}

TEST_F(ControllerPoll, SessionsThatEndWhileTheStateCannotBeReadStillEndKeepingAwake) {
    // Found by the soak: the last hold went while pmset could not be read, and nothing ended it.
    launch();
    Prefs::setEnabledMarker(prefs(), EnabledMarker{fake.clock.now(), std::string("cli")});
    machine.disabled = true;
    Hold agent = hold("agent", 3600);
    // Ends at a fixed time, 10 seconds on, so it runs out within the 15 seconds in which the
    // setting cannot be read.
    agent.until = fake.clock.now() + 10;
    writeHold(agent);
    poll();
    ASSERT_EQ(controller->awake(), true);
    machine.readable = false;
    pass(15);
    EXPECT_TRUE(holdFiles().empty()) << "the hold ended while the state was unknown";
    machine.readable = true;
    takeLog();
    // Polls come every five seconds, so the first one that can read the setting again has to catch
    // up on the ended sessions.
    pass(5);
    EXPECT_TRUE(logged("sessions: turning off"));
    EXPECT_EQ(controller->awake(), false);
}

TEST_F(ControllerPoll, HeatAndOfflineTurnOffsSayHowLong) {
    launch();
    switchOn();
    fake.power.thermal = 2;
    // The value is in hundredths of a degree: 4400 is logged as 44.0 °C.
    fake.power.smart = PowerDictionary{{"Temperature", std::int64_t{4400}}};
    takeLog();
    pass(70);
    EXPECT_TRUE(logged("heat: turning off (serious or worse for 65 s, battery at 44.0 °C)"));

    fake.power.thermal = 0;
    poll(); // cooled down
    Prefs::setOfflineGuard(prefs(), true);
    // The heat guard has switched it off, so it must be on again for the offline guard to have
    // something to end.
    switchOn();
    fake.network.report(false);
    fake.loop.drain();
    poll();
    // Taken before the time passes, as the log line must name when the network went, not when the
    // guard acted.
    const std::string since = fake.localTime.shortTime(fake.clock.now());
    takeLog();
    pass(905);
    EXPECT_TRUE(logged("offline: turning off (no network since " + since + ")"));
}

TEST_F(ControllerPoll, AnUnreadableSettingIsLoggedOnceAndStopsSwitching) {
    launch();
    switchOn();
    takeLog();
    machine.readable = false;
    poll();
    poll();
    EXPECT_EQ(takeLog(), Lines{"state: unknown, couldn't read pmset"});
    // Unknown is not the same as off: awake() has no value here, whereas a setting read as off
    // compares equal to false.
    EXPECT_FALSE(controller->awake());
    EXPECT_FALSE(controller->activityHeld());
    takeCalls();
    // With the state unknown there is no telling which way to switch, so the toggle must call
    // nothing.
    controller->toggle("menu");
    settle();
    EXPECT_EQ(takeCalls(), Lines{});
}

TEST_F(ControllerPoll, TheStatusIsWrittenWhenItChangesAndOtherwiseOnceAMinute) {
    fake.power.battery(80, true);
    launch();
    // Reads the time stored in the file afresh on each call, so it tells when the status was last
    // written.
    const auto at = [this] { return nlohmann::json::parse(readFile(files().status)).at("at").get<double>(); };
    const double first = at();
    fake.clock.advance(30);
    poll();
    EXPECT_EQ(at(), first) << "nothing but the time changed";
    fake.power.battery(79, true);
    poll();
    EXPECT_EQ(at(), first + 30) << "the battery changed";
    // The last write was at first + 30, so 59 seconds later it is not yet due; one more second
    // makes 60 and writes at first + 90.
    fake.clock.advance(59);
    poll();
    EXPECT_EQ(at(), first + 30);
    fake.clock.advance(1);
    poll();
    EXPECT_EQ(at(), first + 90) << "a minute after the last write";
    // From first + 90, going back 3600 gives first - 3510. If only the time since the last write
    // counted, it would be negative and the file would stay unchanged for an hour.
    fake.clock.advance(-3600);
    poll();
    EXPECT_EQ(at(), first - 3510) << "a clock set back is written at once";
}

// A switch holds the work queue while the before-sleep script runs (up to minutes): the status is
// still renewed at least once a minute, as readers take an old "at" for a dead app.
TEST_F(ControllerPoll, TheStatusIsRenewedOnceAMinuteAlsoWhileASwitchTakesLong) {
    launch();
    const auto at = [this] { return nlohmann::json::parse(readFile(files().status)).at("at").get<double>(); };
    const double first = at();
    controller->toggle("menu");
    ASSERT_TRUE(controller->busy());
    for (int second = 0; second < 125; ++second) {
        fake.clock.advance(1);
        // Clock and loop move together, one second at a time, and the work queue is never run, so
        // the switch stays under way for all 125 seconds.
        fake.loop.advance(1); // the polls fire; the switch's task stays on the work queue
    }
    ASSERT_TRUE(controller->busy());
    EXPECT_GE(at(), first + 120) << "written at least once a minute";
    settle();
    EXPECT_EQ(controller->awake(), true);
    EXPECT_EQ(nlohmann::json::parse(readFile(files().status)).at("awake"), true);
}

TEST_F(ControllerPoll, StatusWriteFailureIsLoggedOnce) {
    launch();
    // A folder where the file belongs: no rename can replace it, not even root's.
    ::unlink(files().status.c_str());
    ASSERT_EQ(::mkdir(files().status.c_str(), 0700), 0);
    takeLog();
    // Unchanged, the status is written again once a minute.
    fake.clock.advance(owl::Limits::statusRefresh);
    poll();
    poll();
    const Lines lines = takeLog();
    // Compares only the start of the line, as what follows depends on the path and the error.
    const auto failures = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("status: couldn't write ", 0) == 0;
    });
    EXPECT_EQ(failures, 1);
    ASSERT_EQ(::rmdir(files().status.c_str()), 0);
    // The clock has not moved since the failure, so this write shows that a failed one is tried
    // again at the next poll without waiting another minute. The recovery itself logs nothing.
    poll();
    poll();
    EXPECT_EQ(takeLog(), Lines{});
    EXPECT_FALSE(readFile(files().status).empty());
}

TEST_F(ControllerPoll, NetworkReportsAreLoggedOnChange) {
    launch();
    takeLog();
    fake.network.report(true);
    fake.loop.drain();
    fake.network.report(true);
    fake.loop.drain();
    fake.network.report(false);
    fake.loop.drain();
    EXPECT_EQ(takeLog(), (Lines{"network: online", "network: offline"}));
    // The clock stands still throughout, so the time the network was lost equals the current time.
    poll();
    EXPECT_EQ(controller->offlineSince(), fake.clock.now());
}

} // namespace
} // namespace owl::test
