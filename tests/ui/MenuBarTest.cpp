/*
 * Checks the tray menu as the user reads it and as it acts. A fake host supplies the state and the
 * stored choices, MenuBar turns them into items, and the tests compare either a text dump of the
 * whole menu or the calls that a chosen item sends back. The state holds what is going on now,
 * such as holds, timers and battery, while the choices hold the settings behind the ticks. Changes
 * in the host reach the items through a refresh, by opening the menu or by dumping its text.
 */
#include "ui/MenuBar.h"

#include "base/Names.h"
#include "base/Translation.h"
#include "logic/Durations.h"
#include "tests/support/Language.h"

#include "tests/support/FakeAboutPanel.h"
#include "tests/support/FakeLoginSwitch.h"
#include "tests/support/FakeMenuHost.h"
#include "tests/support/FakePasteboard.h"
#include "tests/support/FakeStatusItem.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace owl {
namespace {

using test::FakeMenuHost;

// A fixed clock. The host's state carries it, so every time left in the expected menus can be
// worked out from the offsets alone.
constexpr double now = 1'750'000'000.0;

// A line feed at the end does not produce an extra empty line, so the result has one entry for
// each line of the menu.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// An empty until makes an open-ended hold, one with no time left to show.
Hold hold(std::string name, std::optional<double> until) {
    Hold h;
    // The id is copied before the name is moved. In the other order it would be taken from a
    // string already emptied.
    h.id = name;
    h.name = std::move(name);
    h.since = now - 60;
    h.until = until;
    return h;
}

// The common ground for the menu tests: a notebook with a battery and a lid, setup done, the hot
// key registered and sleep not held back. A test changes only what it is about, ideally before the
// first call to bar().
class MenuBarTest : public ::testing::Test {
protected:
    MenuBarTest() {
        host.state.now = now;
        host.state.awake = false;
        host.state.hotkeyRegistered = true;
        host.state.updatesRunning = true;
        host.state.autoUpdates = true;
        host.state.forecast = Forecast{80, true, false, std::nullopt, std::nullopt, std::nullopt};
        host.choices.batteryGuard = true;
        host.choices.hasBattery = true;
        host.choices.hasLid = true;
        host.choices.setupComplete = true;
        // The file's presence is what brings up the item that copies a command line. The install
        // item depends on offerInstallCommand instead, so both can be shown together.
        test::writeFile(commandPath, "#!/bin/sh\n");
    }

    // Built on first use, so a test can still change the host or remove the command file and have
    // the menu start from that. Later calls return the same object, which lets the tests watch how
    // it handles changes.
    MenuBar& bar() {
        if (!menuBar) {
            menuBar = std::make_unique<MenuBar>(MenuRoles{host, statusItem, pasteboard, about, login},
                                                std::vector<std::string>{commandPath});
        }
        return *menuBar;
    }

    // Compares line by line, so a failure names the first line that differs.
    void expectMenu(const std::vector<std::string>& expected) {
        const std::vector<std::string> actual = linesOf(bar().menuText());
        for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
            EXPECT_EQ(i < actual.size() ? actual[i] : "<none>", i < expected.size() ? expected[i] : "<none>")
                << "line " << i;
        }
    }

    // The order matters at both ends: commandPath is built from dir, and menuBar comes last so
    // that it is destroyed before the fakes it refers to.
    test::TempDir dir;
    std::string commandPath = dir / "owlstay";
    FakeMenuHost host;
    test::FakeStatusItem statusItem;
    test::FakePasteboard pasteboard;
    test::FakeAboutPanel about;
    test::FakeLoginSwitch login;
    std::unique_ptr<MenuBar> menuBar;
};

// The baseline for the other dumps. Nothing keeps it awake, so no item under the stay-awake
// choices is ticked, and without an estimate the battery line gives only the percentage. A tick
// sits in its own column, so the titles line up with or without one.
TEST_F(MenuBarTest, AsleepOnANotebookWithEverythingSetUp) {
    expectMenu({
        "  [icon moon: Sleeps when the lid closes]",
        "    Sleeps when the lid closes    (disabled)",
        "    80% battery    (disabled)",
        "  ───",
        "    Stay awake with the lid closed    Ctrl+Alt+Super+L",
        "    Stay awake for  ▸",
        "          1 hour",
        "          2 hours",
        "          4 hours",
        "          8 hours",
        "        ───",
        "          Until I turn it off",
        "    Keep awake automatically  ▸",
        "          No rules yet    (disabled)",
        "        ───",
        "          Edit rules…",
        "  ───",
        "    Sleep anyway if  ▸",
        "        ✓ Battery drops to 20%",
        "          Notebook runs too hot",
        "          Offline for 15 minutes",
        "          Unplugged",
        "    Screen off when the lid closes",
        "    Keep the screen on",
        "  ───",
        "    Owlstay  ▸",
        "          Open at login",
        "          Copy “owlstay on 4h”",
        "        ───",
        "          About Owlstay",
        "          Check for updates…",
        "        ✓ Check for updates automatically",
        "          Uninstall Owlstay…",
        "    Quit    Ctrl+Q",
    });
}

TEST_F(MenuBarTest, AwakeWithOneHoldEndingIn90Minutes) {
    host.state.awake = true;
    // There is a hold but no timer, so the status takes its time left from the hold: 90 minutes
    // read as 1h 30m. With no timer set, the tick goes to the open-ended choice.
    host.state.holds = {hold("codex", now + 90 * 60)};
    // The 95 is in minutes and comes out as 1h 35m.
    host.state.forecast = Forecast{42, true, false, 95, 7.5, std::nullopt};
    host.state.awayLine = "Lid closed 2h, battery 90% to 42%";
    host.choices.screenOffOnClose = true;
    // The third value is the rule's tick and the fourth adds the note that it is holding now.
    host.choices.rules = {{"sync", "While rsync runs", true, true},
                          {"ac", "While on external power", false, false}};
    login.on = true;
    expectMenu({
        "  [icon sun: Awake with the lid closed (1h 30m left)]",
        "    Awake with the lid closed (1h 30m left)    (disabled)",
        "    Held by codex (1h 30m left)    (disabled)",
        "    42% battery, about 1h 35m at this rate    (disabled)",
        "    Lid closed 2h, battery 90% to 42%    (disabled)",
        "  ───",
        "    Let it sleep when the lid closes    Ctrl+Alt+Super+L",
        "    Stay awake for  ▸",
        "          1 hour",
        "          2 hours",
        "          4 hours",
        "          8 hours",
        "        ───",
        "        ✓ Until I turn it off",
        "    Keep awake automatically  ▸",
        "        ✓ While rsync runs  (holding now)",
        "          While on external power",
        "        ───",
        "          Edit rules…",
        "  ───",
        "    Sleep anyway if  ▸",
        "        ✓ Battery drops to 20%",
        "          Notebook runs too hot",
        "          Offline for 15 minutes",
        "          Unplugged",
        "  ✓ Screen off when the lid closes",
        "    Keep the screen on",
        "  ───",
        "    Owlstay  ▸",
        "        ✓ Open at login",
        "          Copy “owlstay on 4h”",
        "        ───",
        "          About Owlstay",
        "          Check for updates…",
        "        ✓ Check for updates automatically",
        "          Uninstall Owlstay…",
        "    Quit    Ctrl+Q",
    });
}

TEST_F(MenuBarTest, UnreadableSettingOnADesktopWithTheHotKeyTakenAndSetupPending) {
    // An empty value means the setting could not be read, which is a third state beside on and
    // off. The items that would change it are disabled, because the menu cannot tell what they
    // would change.
    host.state.awake.reset();
    host.state.hotkeyRegistered = false;
    host.state.updatesRunning = false;
    host.state.forecast.reset();
    host.state.reason = "Timer ended at 14:05";
    host.state.awayLine = "Lid closed 2h, on power"; // the reason wins
    // Puts every choice back to its default, which drops the battery, the lid and the finished
    // setup of the fixture. It has to come before offerInstallCommand is set, or that would be
    // lost as well.
    host.choices = MenuChoices{};
    host.choices.offerInstallCommand = true;
    // Removed before the menu is first built, so the copy item is absent and only the install item
    // remains.
    std::filesystem::remove(commandPath);
    // Without a battery there are no battery and unplugged guards, without a lid no item for the
    // screen on closing, and without running updates no tick for automatic ones. The shortcut
    // moves from its item to a line of its own that says it is not available.
    expectMenu({
        "  [icon questionmark.circle: Couldn’t read the sleep setting]",
        "    Couldn’t read the sleep setting    (disabled)",
        "    Timer ended at 14:05    (disabled)",
        "  ───",
        "    Stay awake with the lid closed    (disabled)",
        "    Ctrl+Alt+Super+L isn’t available here    (disabled)",
        "    Stay awake for  ▸    (disabled)",
        "          1 hour",
        "          2 hours",
        "          4 hours",
        "          8 hours",
        "        ───",
        "          Until I turn it off",
        "    Keep awake automatically  ▸",
        "          No rules yet    (disabled)",
        "        ───",
        "          Edit rules…",
        "  ───",
        "    Sleep anyway if  ▸",
        "          Notebook runs too hot",
        "          Offline for 15 minutes",
        "    Keep the screen on",
        "  ───",
        "    Set up…",
        "    Owlstay  ▸",
        "          Open at login",
        "          Install the owlstay command…",
        "        ───",
        "          About Owlstay",
        "          Check for updates…",
        "          Uninstall Owlstay…",
        "    Quit    Ctrl+Q",
    });
}

// The lines that depend on the timer, the holds and the picked choice.
TEST_F(MenuBarTest, StatusHeldAndTimerLines) {
    // One state of timer and holds with the texts it must give. An empty text stands for something
    // that must not be there.
    struct Case {
        const char* name;
        std::optional<double> awakeUntil;
        std::optional<PickedTimer> picked;
        std::vector<Hold> holds;
        std::string status;
        std::string held;    // empty: no held line
        std::string checked; // the checked timer item, empty for none
    };
    // A picked choice stays ticked while its end lies within half a second of the real timer:
    // 3600.4 against 3600 keeps the tick, 3600.6 loses it. The hours only say which item to tick,
    // so 8 hours is ticked with 10 minutes left. Several holds show the latest end, here 5h, and
    // no time at all if one of them is open-ended. The timer goes before the holds in the status,
    // which reads 10m in that case.
    const std::vector<Case> cases = {
        {"30 seconds left reads 1m",
         now + 30,
         std::nullopt,
         {},
         "Awake with the lid closed (1m left)",
         "",
         ""},
        {"picked 2 hours",
         now + 7200,
         PickedTimer{2, now + 7200},
         {},
         "Awake with the lid closed (2h left)",
         "",
         "2 hours"},
        {"picked end within half a second",
         now + 3600.4,
         PickedTimer{1, now + 3600},
         {},
         "Awake with the lid closed (1h left)",
         "",
         "1 hour"},
        {"timer set elsewhere",
         now + 3600.6,
         PickedTimer{1, now + 3600},
         {},
         "Awake with the lid closed (1h left)",
         "",
         ""},
        {"a name with a line feed stays on one line",
         std::nullopt,
         std::nullopt,
         {hold("deploy\nQuit", std::nullopt)},
         "Awake with the lid closed",
         "Held by deploy\\nQuit",
         "Until I turn it off"},
        {"two holds, one open-ended",
         std::nullopt,
         std::nullopt,
         {hold("a", now + 600), hold("b", std::nullopt)},
         "Awake with the lid closed",
         "Held by 2 sessions",
         "Until I turn it off"},
        {"three holds with ends; the timer decides the status",
         now + 600,
         PickedTimer{8, now + 600},
         {hold("a", now + 600), hold("b", now + 5 * 3600), hold("c", now + 60)},
         "Awake with the lid closed (10m left)",
         "Held by 3 sessions (5h left)",
         "8 hours"},
    };
    // Built before the loop, so each case arrives as a change to an existing menu and not as a
    // fresh one.
    bar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.state.awake = true;
        host.state.awakeUntil = c.awakeUntil;
        host.state.picked = c.picked;
        host.state.holds = c.holds;
        const std::string text = bar().menuText();
        const std::vector<std::string> lines = linesOf(text);
        // The dump starts with the icon, so the status is at 1 and the held line, if there is one,
        // at 2.
        EXPECT_EQ(lines.at(1), "    " + c.status + "    (disabled)");
        EXPECT_EQ(statusItem.tip, c.status);
        // Searched for in the whole text, so a held line in the wrong place is noticed too.
        const bool heldShown = text.find("    Held by") != std::string::npos;
        EXPECT_EQ(heldShown, !c.held.empty());
        if (!c.held.empty()) {
            EXPECT_EQ(lines.at(2), "    " + c.held + "    (disabled)");
        }
        for (const char* title : {"1 hour", "2 hours", "4 hours", "8 hours", "Until I turn it off"}) {
            // All five are checked, so a tick left over from the case before fails as well as a
            // missing one. An empty checked matches no title and demands that none is ticked.
            EXPECT_EQ(statusItem.find(title)->on, c.checked == title) << title;
        }
    }
}

TEST_F(MenuBarTest, TheIconAndTheMenuAreHandedOnOnlyWhenTheyChange) {
    bar();
    EXPECT_EQ(statusItem.images, (std::vector<std::string>{"moon"}));
    // Building the menu has already handed it on, so the checks below count from here.
    const int syncs = statusItem.syncs;
    bar().refreshStatus();
    bar().refreshChoices();
    EXPECT_EQ(statusItem.syncs, syncs) << "nothing changed";
    // The forecast changes a line of the menu but not the icon, so the menu goes out again and the
    // image does not.
    host.state.forecast.reset();
    bar().refreshStatus();
    EXPECT_EQ(statusItem.images.size(), 1u);
    EXPECT_EQ(statusItem.syncs, syncs + 1) << "the forecast line went";
    host.choices.heatGuard = !host.choices.heatGuard;
    bar().refreshChoices();
    EXPECT_EQ(statusItem.syncs, syncs + 2) << "a tick moved";
    host.state.awake = true;
    bar().refreshStatus();
    host.state.awake.reset();
    bar().refreshStatus();
    // Five status refreshes lead to only three images, one for each time the icon really changed
    // from the one before.
    EXPECT_EQ(statusItem.images, (std::vector<std::string>{"moon", "sun", "questionmark.circle"}));
}

TEST_F(MenuBarTest, OpeningPreparesThenShowsFreshState) {
    bar();
    // Drops whatever building the menu asked of the host, so that only the opening is measured.
    host.calls.clear();
    host.state.awake = true;
    host.choices.heatGuard = true;
    // The host was changed without a refresh, so the new title and the tick below can only come
    // from the opening itself.
    statusItem.open();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"prepareMenu"}));
    EXPECT_EQ(statusItem.find("Let it sleep when the lid closes")->title, "Let it sleep when the lid closes");
    EXPECT_TRUE(statusItem.find("Notebook runs too hot")->on);

    host.calls.clear();
    bar().menuText();
    EXPECT_TRUE(host.calls.empty()) << "the text dump does not prepare the menu";
}

TEST_F(MenuBarTest, ItemsCallTheirActions) {
    host.state.awake = true;
    host.choices.rules = {{"sync", "While rsync runs", true, false},
                          {"ac", "While on external power", false, false}};
    bar();
    host.calls.clear();
    struct Case {
        std::string title;
        std::vector<std::string> calls;
    };
    // Choosing a guard stores the opposite of its present value and then asks for a poll. The
    // battery guard starts on in the fixture and goes off, the others start off and go on. Rules
    // are named by their id and not by their place in the list, and no poll is asked for.
    const std::vector<Case> cases = {
        {"Let it sleep when the lid closes", {"toggle menu"}},
        {"1 hour", {"stayAwake 1 menu"}},
        {"8 hours", {"stayAwake 8 menu"}},
        {"Until I turn it off", {"stayAwake untilOff menu"}},
        {"Battery drops to 20%", {"setChoice 0 off", "pollNow"}},
        {"Notebook runs too hot", {"setChoice 1 on", "pollNow"}},
        {"Offline for 15 minutes", {"setChoice 2 on", "pollNow"}},
        {"Unplugged", {"setChoice 3 on", "pollNow"}},
        {"Screen off when the lid closes", {"setChoice 4 on", "pollNow"}},
        {"While rsync runs", {"setRuleEnabled sync off"}},
        {"While on external power", {"setRuleEnabled ac on"}},
        {"Edit rules…", {"editRules"}},
        {"Check for updates…", {"checkForUpdates"}},
        {"Check for updates automatically", {"toggleAutoUpdates"}},
        {"Uninstall Owlstay…", {"uninstall"}},
        {"Quit", {"quit"}},
    };
    for (const Case& c : cases) {
        host.calls.clear();
        ASSERT_TRUE(statusItem.choose(c.title)) << c.title;
        EXPECT_EQ(host.calls, c.calls) << c.title;
    }
    // A guard flips what is stored now, not what the menu showed.
    host.calls.clear();
    // Changed without a refresh, so the click has to read the host: false turns into on.
    host.choices.heatGuard = false;
    statusItem.choose("Notebook runs too hot");
    EXPECT_EQ(host.calls.front(), "setChoice 1 on");

    // The rules' slots follow the stored list: one removed, its slot is gone and the next one moves up.
    host.choices.rules = {{"ac", "While on external power", true, false}};
    // The list is now shorter than the menu built from it. The refresh has to drop the spare slot
    // and tie the remaining one to its new rule.
    bar().refreshChoices();
    host.calls.clear();
    EXPECT_FALSE(statusItem.choose("While rsync runs"));
    ASSERT_TRUE(statusItem.choose("While on external power"));
    // The id shows that the slot acts on the rule now in it. A slot that kept its old rule would
    // have sent sync.
    EXPECT_EQ(host.calls, std::vector<std::string>{"setRuleEnabled ac off"});
}

TEST_F(MenuBarTest, SetupLoginCopyAndAbout) {
    host.choices.setupComplete = false;
    host.choices.offerInstallCommand = true;
    bar();
    host.calls.clear();
    ASSERT_TRUE(statusItem.choose("Set up…"));
    ASSERT_TRUE(statusItem.choose("Install the owlstay command…"));
    // Both items lead to the same setup window, so the call appears twice.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"showSetup", "showSetup"}));

    ASSERT_TRUE(statusItem.choose("Open at login"));
    ASSERT_TRUE(statusItem.choose("Open at login"));
    // The second click sends the opposite of the first, so the item goes by the switch's present
    // state.
    EXPECT_EQ(login.sets, (std::vector<bool>{true, false}));

    ASSERT_TRUE(statusItem.choose("Copy “owlstay on 4h”"));
    EXPECT_EQ(pasteboard.texts, (std::vector<std::string>{"owlstay on 4h"}));

    ASSERT_TRUE(statusItem.choose("About Owlstay"));
    ASSERT_EQ(about.shown.size(), 1u);
    // The text is put together from the same names the program uses, so changing one of them does
    // not break the test.
    EXPECT_EQ(about.shown[0].first, "Made by " + std::string(Names::maker) + ". " + std::string(Names::site));
    EXPECT_EQ(about.shown[0].second, std::string(Names::site));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"showSetup", "showSetup", "commandCopied"}))
        << "only the copy asks the host, for its notice";
}

TEST_F(MenuBarTest, IconVisibilityFromTheWindowFacts) {
    bar();
    // The fake has no window facts yet. A missing window counts as hidden, not as unknown.
    EXPECT_EQ(bar().iconVisibility(), IconVisibility::hidden) << "no window";
    statusItem.facts = IconFacts{14, true, true, true};
    EXPECT_EQ(bar().iconVisibility(), IconVisibility::showing);
    statusItem.facts = IconFacts{14, true, true, false};
    EXPECT_EQ(bar().iconVisibility(), IconVisibility::hidden);
    // The flags are those of the showing case. The first value alone turns the answer to unknown,
    // so both must be looked at.
    statusItem.facts = IconFacts{27, true, true, true};
    EXPECT_EQ(bar().iconVisibility(), IconVisibility::unknown);
    statusItem.facts = IconFacts{14, false, true, true};
    EXPECT_EQ(bar().iconVisibility(), IconVisibility::unknown) << "the desktop does not say";

    // The frame is passed on as the tray gives it, and stays empty for as long as the tray gives
    // none.
    EXPECT_FALSE(bar().iconFrame());
    statusItem.frame = ScreenRect{1200, 0, 26, 24};
    EXPECT_EQ(bar().iconFrame(), statusItem.frame);
}

TEST(DryIconVisibility, OnlyInTestModeAndOnlyExactNames) {
    auto env = [](std::optional<std::string> value) {
        return [value](std::string_view name) { return name == "OWL_DRY_ICON" ? value : std::nullopt; };
    };
    EXPECT_EQ(dryIconVisibility(true, env("hidden")), IconVisibility::hidden);
    EXPECT_EQ(dryIconVisibility(true, env("unknown")), IconVisibility::unknown);
    EXPECT_EQ(dryIconVisibility(true, env("showing")), IconVisibility::showing);
    // Outside test mode even a valid name has no effect, so the variable cannot change what a
    // normal run reports.
    EXPECT_EQ(dryIconVisibility(false, env("hidden")), std::nullopt);
    // The comparison is exact: a capital letter is enough to make the value count as none.
    EXPECT_EQ(dryIconVisibility(true, env("Hidden")), std::nullopt);
    EXPECT_EQ(dryIconVisibility(true, env(std::nullopt)), std::nullopt);
}

// Durations in the menu are the user's language's, not the status file's compact English.
TEST(MenuStatus, TheTimeLeftIsSaidInTheUsersLanguage) {
    test::Language language("en@pseudo", OWL_LOCALE_DIR);
    // Hides the file's own now. The texts below are measured from this one.
    const double now = 1'800'000'000;
    // The end lies 7500 seconds ahead, 2h 5m in the compact form. The text is made here, while the
    // pseudo language is active.
    const std::string status = statusLook(true, now + 2 * 3600 + 300, {}, now).text;
    Hold hold;
    hold.id = hold.name = "agent";
    hold.since = now;
    hold.until = now + 90 * 60;
    const std::string held = heldText({hold}, now);
    // The expected durations come from the menu's own formatter in the same language, so the test
    // does not depend on the wording of the catalogue.
    const std::string twoHours = shownDuration(2 * 3600 + 300);
    const std::string ninety = shownDuration(90 * 60);
    language.backToEnglish();
    // Stops here if the catalogue was not found. All texts would then be plain English, and the
    // searches below would say nothing about translation.
    ASSERT_NE(twoHours, "2h 5m") << "no pseudo catalogue in " << OWL_LOCALE_DIR;
    EXPECT_NE(status.find(twoHours), std::string::npos) << status;
    EXPECT_NE(held.find(ninety), std::string::npos) << held;
    EXPECT_EQ(status.find("(2h 5m"), std::string::npos) << status;
}

} // namespace
} // namespace owl
