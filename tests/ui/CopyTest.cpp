/*
 * Pins the wording of the app's texts for the two layouts, macOS and xdg. Builders that fill in
 * values are compared with whole sentences, while the rules about wording, such as no Mac terms on
 * Linux, are checked by walking the lists that Copy::everyText() returns. Because the expected
 * texts are spelled out, rewording a sentence in Copy means changing it here as well.
 */
#include "ui/Copy.h"

#include "base/Paths.h"
#include "platform/HotkeyService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace owl {
namespace {

TEST(Copy, BuildersJoinTheirValues) {
    // heldSubject() uses the name for a count of 1 and ignores it for 3, and 95 minutes turn into
    // 1h 35m. In the long adminSwitchFailed() row the input has 89 + 2 + 2 = 93 bytes, since é
    // takes two in UTF-8; the cut drops both é whole instead of leaving half of one. A reason that
    // is blank once trimmed gives the sentence pointing to the log.
    const std::pair<std::string, std::string> cases[] = {
        {Copy::statusAwakeLeft("1h 30m"), "Awake with the lid closed (1h 30m left)"},
        {Copy::batteryGuardTitle(), "Battery drops to 20%"},
        {Copy::offlineGuardTitle(), "Offline for 15 minutes"},
        {Copy::copyCommandTitle(), "Copy “owlstay on 4h”"},
        {Copy::copiedTitle(), "Copied “owlstay on 4h”"},
        {Copy::installCommandMenu(), "Install the owlstay command…"},
        {Copy::uninstallMenu(), "Uninstall Owlstay…"},
        {Copy::held("claude", std::nullopt), "Held by claude"},
        {Copy::held(Copy::heldSubject(3, "ignored"), "2h 5m"), "Held by 3 sessions (2h 5m left)"},
        {Copy::held(Copy::heldSubject(1, "build"), "45m"), "Held by build (45m left)"},
        {Copy::forecastOnBatteryLeft(42, 95), "42% battery, about 1h 35m at this rate"},
        {Copy::forecastOnBattery(7), "7% battery"},
        {Copy::forecastOnPower(100), "On power, 100% battery"},
        {Copy::reasonTimer("9:41"), "Timer ended at 9:41"},
        // The prompt's reason: its first line, whole characters to a notice's length, never blank.
        {Copy::adminSwitchFailed("Not authorized.\n\nThis incident has been reported."),
         "Owlstay couldn’t switch: Not authorized."},
        {Copy::adminSwitchFailed(" \n"), "Owlstay couldn’t switch. The log says why."},
        {Copy::adminSwitchFailed(std::string(89, 'x') + "éé"),
         "Owlstay couldn’t switch: " + std::string(89, 'x') + "…"},
        {Copy::reasonHeat("9:41", PathLayout::macOS), "Went to sleep: Mac too hot (9:41)"},
        {Copy::reasonBattery("9:41"), "Went to sleep at 20% battery (9:41)"},
        {Copy::reasonUnplugged("9:41"), "Went to sleep: unplugged (9:41)"},
        {Copy::reasonOffline("9:41"), "Went to sleep: offline for 15 minutes (9:41)"},
        {Copy::reasonSessions("9:41"), "All sessions done (9:41)"},
        {Copy::batteryWillSleep(28), "Battery 28%. It sleeps at 20%."},
        {Copy::batteryWontSleep(28), "Battery 28%. Sleeping at 20% is turned off."},
        {Copy::refusedBattery(12), "Battery 12%. Plug in to stay awake."},
        {Copy::refusedOffline(),
         "Offline for 15 minutes, and you asked it to sleep then. Reconnect to stay awake."},
        {Copy::livesHere(), "Owlstay lives here"},
        {Copy::isRunning(), "Owlstay is running"},
        {Copy::inMenuBar(PathLayout::macOS), "Owlstay is in your menu bar"},
        {Copy::installsWhenOff(), "It installs once Owlstay is off."},
        {Copy::stillAwake("3h"), "Awake 3h with the lid closed. Still awake."},
        {Copy::lidClosedReason("2h 5m", Copy::reasonBattery("4:05")),
         "Lid closed 2h 5m. Went to sleep at 20% battery (4:05)."},
        {Copy::awayBattery("1h", 80, 64), "Lid closed 1h, battery 80% to 64%"},
        {Copy::awayOnPower("25h"), "Lid closed 25h, on power"},
        {Copy::setupIntro(PathLayout::macOS),
         "macOS asks for your password once. After that, Owlstay keeps your Mac awake, and "
         "lets it sleep again, without asking. Timers and low-battery sleep need this when "
         "the lid is closed."},
        {Copy::installCommandBox(), "Install the `owlstay` command for your agents"},
        {Copy::pressOrClick(PathLayout::macOS),
         "Press ⌃⌥⌘L or click the moon. While the sun is up, closing the lid won’t put "
         "your Mac to sleep."},
        {Copy::setupFailed("visudo said no"), "Setup didn’t finish: visudo said no"},
        {Copy::updateTitle("1.4.0"), "Update Owlstay to 1.4.0?"},
        {Copy::updateMessage("1.2.0"),
         "Your Applications folder has version 1.2.0. That copy goes to the Trash."},
        {Copy::moveFailed("The disk is full."),
         "Couldn’t move it: The disk is full. You can drag it to Applications yourself."},
        {Copy::removesRule(), "the password rule, " + Paths::sudoers()},
        {Copy::removesCommand(), "the owlstay command, " + Paths::command()},
        {Copy::removesSettings(), "Owlstay’s settings"},
        {Copy::uninstallFailed("busy"), "Couldn’t uninstall: busy"},
        {std::string(Copy::ruleNote.macOS),
         "Adds one rule. It allows these two commands and nothing else:\n`pmset -a disablesleep 1` and "
         "`pmset -a disablesleep 0`"},
    };
    // The rows for the password rule and the command take their paths from Paths, so they follow a
    // change there, while the words around the path stay fixed.
    for (const auto& [made, expected] : cases) {
        EXPECT_EQ(made, expected);
    }
}

TEST(Copy, IconMessagesNameTheHotKeyOnlyWhileItWorks) {
    constexpr PathLayout mac = PathLayout::macOS;
    // The first argument says whether the hot key works. If it does not, the sentence about it
    // gives way to other advice, as in the unknownMessage() pair below.
    EXPECT_EQ(Copy::livesHereMessage(true, mac), "Click it, or press ⌃⌥⌘L.");
    EXPECT_EQ(Copy::hiddenMessage(true, mac),
              "macOS is hiding its icon, usually because the menu bar is full. ⌃⌥⌘L still works.");
    EXPECT_EQ(Copy::unknownMessage(true, mac), "Don’t see it? The menu bar may be full. ⌃⌥⌘L still works.");
    EXPECT_EQ(Copy::unknownMessage(false, mac),
              "Don’t see it? The menu bar may be full. Quit another menu bar app to make room.");
    EXPECT_EQ(Copy::livesHereMessage(true, PathLayout::xdg), "Click it, or press Ctrl+Alt+Super+L.");
    // The exact sentences above cover a few combinations; this loop covers all three messages in
    // both layouts, with the hot key working and not working.
    for (const PathLayout which : {PathLayout::macOS, PathLayout::xdg}) {
        for (const auto& text : {Copy::livesHereMessage(false, which), Copy::hiddenMessage(false, which),
                                 Copy::unknownMessage(false, which)}) {
            // in() gives the layout's own spelling, ⌃⌥⌘L or Ctrl+Alt+Super+L. A message that still
            // named it here would send the user to a key that does nothing.
            EXPECT_EQ(text.find(Copy::hotkey.in(which)), std::string::npos) << text;
        }
        for (const auto& text : {Copy::livesHereMessage(true, which), Copy::hiddenMessage(true, which),
                                 Copy::unknownMessage(true, which)}) {
            // This is the counterpart of the check above: it shows that the spelling searched for
            // is the one the messages really use, so its absence there means something.
            EXPECT_NE(text.find(Copy::hotkey.in(which)), std::string::npos) << text;
        }
    }
}

// Words and names that are true only on a Mac; none may reach a Linux user.
TEST(Copy, TheLinuxSetNamesNothingOfTheMac) {
    // The search is for parts of words and minds capitals. That is why menu bar stands here twice,
    // and why macOS needs an entry beside Mac, which its small m would not match. A new text for
    // Linux that contains one of these anywhere, even inside a longer word, fails.
    const std::string_view macOnly[] = {
        "Mac",      "macOS",   "menu bar",     "Menu bar",     "pmset",       "⌘",
        "⌥",        "⌃",       "SMAppService", "LaunchAgent",  "launchctl",   "RegisterEventHotKey",
        "IOKit",    "Sparkle", "Finder",       "NSStatusItem", "AppleScript", "System Settings",
        "Launchpad"};
    const std::vector<std::string> texts = Copy::everyText(PathLayout::xdg);
    // An empty or much shortened list would let the loop below pass without looking at anything,
    // so the test ends here unless more than 100 texts came back.
    ASSERT_GT(texts.size(), 100u);
    for (const std::string& text : texts) {
        for (const std::string_view word : macOnly) {
            EXPECT_EQ(text.find(word), std::string::npos) << "“" << word << "” in: " << text;
        }
        // The hot key has one spelling.
        if (text.find("+L") != std::string::npos || text.find("+l") != std::string::npos) {
            // A text that offered Ctrl+L, for example, would be caught here, because it has +L
            // without the full spelling.
            EXPECT_NE(text.find("Ctrl+Alt+Super+L"), std::string::npos) << text;
        }
    }
    // The Mac set is where those words belong, so the walk would see them.
    const std::vector<std::string> mac = Copy::everyText(PathLayout::macOS);
    EXPECT_NE(std::find_if(mac.begin(), mac.end(),
                           [](const std::string& text) { return text.find("⌃⌥⌘L") != std::string::npos; }),
              mac.end());
}

TEST(Copy, TheTwoSetsDifferOnlyWhereTheMacIsNamed) {
    const std::vector<std::string> mac = Copy::everyText(PathLayout::macOS);
    const std::vector<std::string> xdg = Copy::everyText(PathLayout::xdg);
    // The texts are compared by position, so both layouts must return the same entries in the same
    // order. Stopping here on unequal lengths also keeps xdg[i] within its list.
    ASSERT_EQ(mac.size(), xdg.size());
    for (std::size_t i = 0; i < mac.size(); ++i) {
        // Texts that are the same in both layouts are passed over. In one that was reworded for
        // xdg, a straight apostrophe, as in don't for don’t, or three full stops in place of …
        // fails the test.
        if (mac[i] != xdg[i]) {
            // Typographic care carries over: curly quotes and ellipses stay curly in both.
            EXPECT_EQ(xdg[i].find('\''), std::string::npos) << xdg[i];
            EXPECT_EQ(xdg[i].find("..."), std::string::npos) << xdg[i];
        }
    }
}

TEST(Copy, KeysAreSpelledPerLayout) {
    // The key is passed as a small letter and shown as a capital in both layouts.
    EXPECT_EQ(Copy::keyText(true, true, true, "l", PathLayout::macOS), "⌃⌥⌘L");
    EXPECT_EQ(Copy::keyText(true, true, true, "l", PathLayout::xdg), "Ctrl+Alt+Super+L");
    // On xdg the third flag by itself is written Ctrl, yet together with the other two it gives
    // Super in the line above. The words therefore depend on the combination and cannot be looked
    // up flag by flag.
    EXPECT_EQ(Copy::keyText(false, false, true, "q", PathLayout::xdg), "Ctrl+Q");
    // This ties the constant that the messages use to what keyText() builds, so the two spellings
    // cannot drift apart.
    EXPECT_EQ(Copy::keyText(true, true, true, "l", PathLayout::xdg), Copy::hotkey.xdg);
}

TEST(Copy, HotkeyOutcomesSayWhatHappened) {
    // A status of 0 means registered in either layout. Other numbers are worded by layout: -9878
    // on macOS is given as a RegisterEventHotKey result, 10 on xdg as an X11 error. The two
    // HotkeyStatus constants have sentences of their own and say unavailable instead of taken, so
    // they must stay distinct from real X11 error numbers.
    const std::pair<std::string, std::string> cases[] = {
        {Copy::hotkeyOutcome(0, PathLayout::xdg), "registered"},
        {Copy::hotkeyOutcome(-9878, PathLayout::macOS), "taken (RegisterEventHotKey -9878)"},
        {Copy::hotkeyOutcome(HotkeyStatus::noService, PathLayout::xdg),
         "unavailable (no global shortcut service on this desktop)"},
        {Copy::hotkeyOutcome(HotkeyStatus::declined, PathLayout::xdg),
         "unavailable (the desktop declined the shortcut)"},
        {Copy::hotkeyOutcome(10, PathLayout::xdg), "taken (the X11 grab failed with error 10)"},
    };
    for (const auto& [made, expected] : cases) {
        EXPECT_EQ(made, expected);
    }
}

TEST(Copy, EachTurnOffReasonHasItsText) {
    // Both sides get the same time, so they differ only if a reason is matched to the wrong
    // builder. reasonHeat() can also take a layout, which is left out on both sides here.
    EXPECT_EQ(Copy::reason(TurnOffReason::timer, "9:41"), Copy::reasonTimer("9:41"));
    EXPECT_EQ(Copy::reason(TurnOffReason::heat, "9:41"), Copy::reasonHeat("9:41"));
    EXPECT_EQ(Copy::reason(TurnOffReason::battery, "9:41"), Copy::reasonBattery("9:41"));
    EXPECT_EQ(Copy::reason(TurnOffReason::unplugged, "9:41"), Copy::reasonUnplugged("9:41"));
    EXPECT_EQ(Copy::reason(TurnOffReason::offline, "9:41"), Copy::reasonOffline("9:41"));
    EXPECT_EQ(Copy::reason(TurnOffReason::sessions, "9:41"), Copy::reasonSessions("9:41"));
}

TEST(Copy, HourChoicesAreTheFourTimers) {
    // The number is the count of hours and the text its label, singular for 1 alone. The vectors
    // are compared in order, so rearranging the choices fails as well.
    const std::vector<std::pair<int, std::string>> expected{
        {1, "1 hour"}, {2, "2 hours"}, {4, "4 hours"}, {8, "8 hours"}};
    EXPECT_EQ(Copy::hourChoices(), expected);
}

} // namespace
} // namespace owl
