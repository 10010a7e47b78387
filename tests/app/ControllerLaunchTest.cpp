/*
 * Runs a controller on fake roles through its launch and the events that follow: the started line,
 * setup or an update offer, pointing at the icon, the hot key, updates, and the summary after the
 * lid was closed. A test sets its fakes before launch(), because launching already registers the
 * hot key and polls. It then posts notifications or lets time pass, and reads the outcome from the
 * log and the notices. takeLog and takeNotices forget what they return, so calling them without
 * using the result clears away what launching left. The last test drives AwayTracker alone, with
 * the times passed in by hand.
 */
#include "tests/app/ControllerFixture.h"

#include "ui/MenuBar.h"

namespace owl::test {
namespace {

using Lines = std::vector<std::string>;

class ControllerLaunch : public ControllerFixture {};

TEST_F(ControllerLaunch, StartedLineNamesTheHotkeyBatteryAndHeat) {
    struct Case {
        const char* name;
        // What the fake answers when the hot key is registered. An empty list lets it succeed, 10
        // is reported as a failed grab, and -1 as a desktop without a shortcut service.
        std::vector<std::int32_t> hotkey;
        bool battery;
        std::string tail;
    };
    const std::vector<Case> cases = {
        {"registered, on power",
         {},
         true,
         ": hotkey Ctrl+Alt+Super+L registered, battery 80% on power, thermal state 1"},
        {"taken, no battery",
         {10},
         false,
         ": hotkey Ctrl+Alt+Super+L taken (the X11 grab failed with error 10), battery none, thermal state "
         "1"},
        {"no service",
         {-1},
         false,
         ": hotkey Ctrl+Alt+Super+L unavailable (no global shortcut service on this desktop), battery none, "
         "thermal state 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.hotkeys.statuses = c.hotkey;
        // The fixture starts with a battery at 80%, and nothing here puts it back once removed.
        // Rows with a battery must therefore come before rows without one.
        if (!c.battery) {
            fake.power.sources = PowerSources{};
        }
        fake.power.thermal = 1;
        // The log outlives the controller of the row before. Without this, front() would still be
        // the first row's started line.
        takeLog();
        launch();
        EXPECT_EQ(log.lines().front(), "started 1.3.3 (/Applications/Owlstay.app)" + c.tail);
    }
}

TEST_F(ControllerLaunch, FirstRunShowsSetupOrRevealsTheIcon) {
    struct Case {
        const char* name;
        Lines arguments;
        bool shown;
        bool complete;
        bool offerAgain;
        bool setupShown;
        bool showsSetup;
        bool offersUpdate;
        // These two come last and have defaults, so rows that do not need them can leave them out.
        bool offerCommand = false;
        bool noPassword = false;
    };
    // Setup opens on --setup, on an offer to show it again, or when it was never shown and has
    // something to say: switching not set up, a command to install, or no password needed. In
    // every other row the update offer is made instead, so a launch does one or the other.
    const std::vector<Case> cases = {
        {"never shown, not complete", {}, false, false, false, false, true, false},
        {"shown before, not complete", {}, true, false, false, true, false, true},
        {"--setup although complete", {"--setup", "--reveal"}, true, true, false, true, true, false},
        {"offer again", {}, true, true, true, true, true, false},
        {"complete", {"--reveal"}, false, true, false, false, false, true},
        {"never shown, switching works, no command yet", {}, false, true, false, false, true, false, true},
        {"shown before, switching works, no command yet", {}, true, true, false, true, false, true, true},
        // The package's command is in place and no password is needed: a welcome, once.
        {"never shown, no password needed", {}, false, true, false, false, true, false, false, true},
        {"shown before, no password needed", {}, true, true, false, true, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fakes, the counter and the preferences are shared by all rows, so each row sets them
        // again before it launches a new controller.
        setup = FakeSetupFlow{};
        setup.complete = c.complete;
        setup.offerAgain = c.offerAgain;
        setup.installCommand = c.offerCommand;
        setup.noPassword = c.noPassword;
        Prefs::setSetupShown(prefs(), c.setupShown);
        updateOffers = 0;
        launch(c.arguments);
        EXPECT_EQ(setup.shown, c.showsSetup ? 1 : 0);
        EXPECT_EQ(updateOffers, c.offersUpdate ? 1 : 0);
        takeLog();
        // The reveal comes a moment after launch. The log was emptied just before, so an icon line
        // found now was written during these two seconds.
        pass(2);
        const bool revealed = loggedStarting("icon: ");
        // Setup wins over --reveal: the row that passes both must open setup and log no icon line.
        EXPECT_EQ(revealed, !c.showsSetup && std::find(c.arguments.begin(), c.arguments.end(), "--reveal") !=
                                                 c.arguments.end());
    }
}

TEST_F(ControllerLaunch, RevealPointsAtTheIcon) {
    statusItem.facts = IconFacts{14, true, true, true};
    // The log drops the fraction, so 1200.7 is written as x 1200.
    statusItem.frame = ScreenRect{1200.7, 0, 26, 24};
    fake.hotkeys.statuses = {-9878, -9878};
    launch();
    takeNotices();
    controller->applicationShouldHandleReopen();
    pass(1);
    EXPECT_TRUE(logged("icon: showing at x 1200"));
    const Lines notices = takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.front().rfind("Owlstay lives here | ", 0), 0u);
    EXPECT_EQ(notices.front().find("⌃⌥⌘L"), std::string::npos) << "no hot key mentioned while it is taken";

    statusItem.facts.reset();
    statusItem.frame.reset();
    // With setup already open, starting the app again brings that window to the front. Once it is
    // closed, the same notification goes on to the reveal, which finds no icon and logs it as
    // hidden.
    setup.visible = true;
    fake.notifications.post("app.owlstay.opened-again");
    EXPECT_EQ(setup.broughtToFront, 1);
    setup.visible = false;
    fake.notifications.post("app.owlstay.opened-again");
    pass(1);
    EXPECT_TRUE(logged("icon: hidden"));

    // A second start with --setup opens setup here.
    const int shownBefore = setup.shown;
    fake.notifications.post("app.owlstay.setup-again");
    EXPECT_EQ(setup.shown, shownBefore + 1);
    EXPECT_EQ(setup.hotkeyWorks, false) << "setup is told the hot key is taken, so it names only the moon";
    EXPECT_TRUE(logged("setup: asked for by another start of the app"));
    // This takes what was shown since the notice read above. Without an icon to point at, the
    // title says that the app is running, not that it lives here.
    EXPECT_EQ(takeNotices().front().rfind("Owlstay is running | ", 0), 0u);
}

TEST_F(ControllerLaunch, ADesktopWithoutATrayIsToldOnceWhatToDo) {
    statusItem.noHost = true;
    launch();
    takeNotices();
    // The notice comes some time after launch, so the clock has to move. Exactly one is expected,
    // which also shows that later polls within the three seconds do not repeat it.
    pass(3);
    const Lines notices = takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.front().rfind("No tray on this desktop | Owlstay is running, but this desktop shows no "
                                    "tray icons. On GNOME, turn on the AppIndicator extension",
                                    0),
              0u)
        << notices.front();
    EXPECT_TRUE(logged("tray: no tray on this desktop, said so in a notice"));

    // Starting it again reveals as before; the notice is not repeated.
    controller->applicationShouldHandleReopen();
    pass(1);
    EXPECT_EQ(takeNotices().front().rfind("Owlstay is running | ", 0), 0u);

    // With a tray, nothing is said.
    statusItem.noHost = false;
    // A new controller on the same fakes, now with a tray. It starts with no memory of the earlier
    // notice, so the silence comes from the tray being there.
    launch();
    takeNotices();
    pass(3);
    EXPECT_EQ(takeNotices(), Lines{});
}

TEST_F(ControllerLaunch, MenuOpeningRetriesTheHotkeyAndPolls) {
    // One refusal, used up by the launch. The next attempt, made when the menu opens, finds the
    // list empty and succeeds.
    fake.hotkeys.statuses = {-9878};
    launch();
    const int polls = controller->polls();
    takeLog();
    statusItem.open();
    settle();
    EXPECT_EQ(controller->polls(), polls + 1);
    EXPECT_TRUE(logged("hotkey Ctrl+Alt+Super+L registered on retry"));
    // Pressing the key proves that the retry connected a working handler and did not merely log
    // success.
    fake.hotkeys.press();
    settle();
    EXPECT_TRUE(logged("hotkey: disablesleep -> 1"));
}

TEST_F(ControllerLaunch, Sigusr2LogsTheMenu) {
    launch();
    takeLog();
    // Called directly, no signal is sent. The whole menu is logged as one entry with line breaks,
    // which is why both checks can look at front().
    controller->diagnostics();
    settle();
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().front().rfind("menu:\n  [icon ", 0), 0u) << log.lines().front();
    EXPECT_NE(log.lines().front().find("Stay awake with the lid closed"), std::string::npos);
}

TEST_F(ControllerLaunch, TheCommandsNotificationAndTheTimerRequestPolls) {
    launch();
    const int polls = controller->polls();
    fake.notifications.post("app.owlstay.poll");
    settle();
    pass(5);
    // One poll comes from the notification at once and one from the 5-second timer during pass(5).
    EXPECT_EQ(controller->polls(), polls + 2);
}

TEST_F(ControllerLaunch, UpdatesWaitForAnIdleApp) {
    // Must be set before launch(), because make() looks at it when it builds the parts. The
    // updater pointer is borrowed from the adapter handed to the controller, so it is good only as
    // long as that controller lives.
    withUpdater = true;
    launch();
    ASSERT_TRUE(updater);
    EXPECT_TRUE(updater->canRelaunch());
    const int asks = updater->installAsks;
    poll();
    EXPECT_EQ(updater->installAsks, asks + 1) << "an idle poll installs a waiting update";

    switchOn();
    // Relaunching for an update while keeping awake is on would interrupt it, so the controller
    // answers no, and a waiting update gets a notice instead.
    EXPECT_FALSE(updater->canRelaunch());
    takeNotices();
    updater->onWaiting();
    EXPECT_EQ(takeNotices(), Lines{"Update ready | It installs once Owlstay is off."});

    controller->checkForUpdates();
    EXPECT_EQ(updater->checks, 1);
    controller->toggleAutoUpdates();
    EXPECT_TRUE(updater->automatic);
    EXPECT_TRUE(controller->menuState().autoUpdates);
}

TEST_F(ControllerLaunch, WithoutAnUpdaterTheUpdatePageOpens) {
    launch();
    takeLog();
    controller->checkForUpdates();
    // withUpdater is off here, so the controller gets no way to make an updater and falls back to
    // the browser. The address carries the running version.
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_NE(browser.opened.front().find("v=1.3.3"), std::string::npos);
    EXPECT_EQ(takeLog(), Lines{"update page: " + browser.opened.front()});
}

TEST_F(ControllerLaunch, APackagedCopySaysThePackageManagerUpdatesIt) {
    packaged = true;
    launch();
    takeLog();
    takeNotices();
    controller->checkForUpdates();
    // No browser page for a packaged copy: the notice refers the user to the package manager, even
    // though there is no updater here either.
    EXPECT_TRUE(browser.opened.empty());
    EXPECT_EQ(takeNotices(), Lines{std::string(Copy::updatesByPackageTitle) + " | " +
                                   std::string(Copy::updatesByPackageMessage)});
    EXPECT_EQ(takeLog(), Lines{"updates: the system's package manager updates this copy"});
}

TEST_F(ControllerLaunch, WelcomeBackAfterALongStretch) {
    fake.power.battery(80, true);
    launch();
    switchOn();
    machine.lid = Lid{true, true};
    // The 5-second poll in this stretch sees the closed lid and records the start, with the
    // battery at 80%.
    pass(5);
    fake.power.battery(64, true);
    // Only the clock jumps and the loop stays put, so no timed poll runs in between. The next poll
    // sees two hours gone, the lid open and the battery at 64%.
    fake.clock.advance(7200);
    machine.lid = Lid{false, true};
    takeNotices();
    takeLog();
    poll();
    EXPECT_TRUE(logged("lid: closed 2h, battery 80% to 64%"));
    EXPECT_EQ(takeNotices(), Lines{"Welcome back | Awake 2h with the lid closed. Still awake."});
    EXPECT_EQ(controller->awayLine(), "Lid closed 2h, battery 80% to 64%");

    controller->toggle("menu");
    settle();
    EXPECT_FALSE(controller->awayLine()) << "a switch clears the line";
}

TEST_F(ControllerLaunch, WelcomeBackAfterAGuardEndedTheStretch) {
    fake.power.battery(50, true);
    launch();
    switchOn();
    machine.lid = Lid{true, true};
    pass(5);
    fake.power.battery(19, true);
    // 19% on battery makes the controller end keeping awake by itself. The 70 seconds also take
    // the stretch past the one-minute minimum, so it is summed up as 1m.
    pass(70);
    ASSERT_EQ(controller->awake(), false);
    machine.lid = Lid{false, true};
    takeNotices();
    poll();
    const Lines notices = takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.front(), "Welcome back | Lid closed 1m. " + *controller->reason() + ".");
    // The notice must not claim to be awake, since the guard had switched that off before the lid
    // opened.
    EXPECT_FALSE(fake.notices.opened.back().notice.awake);
}

TEST(AwayTracker, CountsStretchesOfAMinuteOrMore) {
    struct Case {
        const char* name;
        double closedFor;
        std::optional<BatteryReading> atClose;
        std::optional<BatteryReading> atOpen;
        bool externalDisplay;
        std::optional<std::string> menu;
        std::optional<std::string> logLine;
    };
    // In a BatteryReading, true means running on battery. Percentages are given only when both
    // readings are on battery. When a battery appears in between, the menu line says on power but
    // the log line leaves the power out. Under a minute, or with an external display, there is no
    // event.
    const std::vector<Case> cases = {
        {"59 s", 59, BatteryReading{true, 80}, BatteryReading{true, 79}, false, std::nullopt, std::nullopt},
        {"two hours on battery", 7200, BatteryReading{true, 80}, BatteryReading{true, 64}, false,
         "Lid closed 2h, battery 80% to 64%", "closed 2h, battery 80% to 64%"},
        {"plugged in meanwhile", 7200, BatteryReading{true, 80}, BatteryReading{false, 90}, false,
         "Lid closed 2h, on power", "closed 2h, on power"},
        {"no battery", 600, std::nullopt, std::nullopt, false, "Lid closed 10m, on power",
         "closed 10m, on power"},
        {"battery appears", 600, std::nullopt, BatteryReading{true, 50}, false, "Lid closed 10m, on power",
         "closed 10m"},
        {"external display", 7200, BatteryReading{true, 80}, BatteryReading{true, 64}, true, std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tracker per row, because it remembers the closing between the two calls.
        AwayTracker tracker;
        EXPECT_FALSE(tracker.track(true, true, false, c.atClose, c.externalDisplay, 1000));
        // The lid closed at 1000, so the first row opens it at 1059, one second short of a minute,
        // and gets no event.
        const auto event = tracker.track(false, true, false, c.atOpen, c.externalDisplay, 1000 + c.closedFor);
        ASSERT_EQ(event.has_value(), c.menu.has_value());
        if (event) {
            EXPECT_EQ(event->menuLine(), *c.menu);
            EXPECT_EQ(event->logLine(), *c.logLine);
        }
    }
    AwayTracker idle;
    // The second argument is false here: the lid is closed for two hours, but the machine was not
    // being kept awake.
    EXPECT_FALSE(idle.track(true, false, false, std::nullopt, false, 0));
    EXPECT_FALSE(idle.track(false, false, false, std::nullopt, false, 7200))
        << "not kept awake: nothing recorded";
}

} // namespace
} // namespace owl::test
