#include "ui/Copy.h"

#include "base/Paths.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

TEST(Copy, BuildersJoinTheirValues) {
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
        {Copy::reasonHeat("9:41"), "Went to sleep: Mac too hot (9:41)"},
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
        {Copy::inMenuBar(), "Owlstay is in your menu bar"},
        {Copy::installsWhenOff(), "It installs once Owlstay is off."},
        {Copy::stillAwake("3h"), "Awake 3h with the lid closed. Still awake."},
        {Copy::lidClosedReason("2h 5m", Copy::reasonBattery("4:05")),
         "Lid closed 2h 5m. Went to sleep at 20% battery (4:05)."},
        {Copy::awayBattery("1h", 80, 64), "Lid closed 1h, battery 80% to 64%"},
        {Copy::awayOnPower("25h"), "Lid closed 25h, on power"},
        {Copy::setupIntro(),
         "macOS asks for your password once. After that, Owlstay keeps your Mac awake, and "
         "lets it sleep again, without asking. Timers and low-battery sleep need this when "
         "the lid is closed."},
        {Copy::installCommandBox(), "Install the `owlstay` command for your agents"},
        {Copy::pressOrClick(), "Press ⌃⌥⌘L or click the moon. While the sun is up, closing the lid won’t put "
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
        {std::string(Copy::ruleNote),
         "Adds one rule. It allows these two commands and nothing else:\n`pmset -a disablesleep 1` and "
         "`pmset -a disablesleep 0`"},
    };
    for (const auto& [made, expected] : cases) {
        EXPECT_EQ(made, expected);
    }
}

TEST(Copy, IconMessagesNameTheHotKeyOnlyWhileItWorks) {
    EXPECT_EQ(Copy::livesHereMessage(true), "Click it, or press ⌃⌥⌘L.");
    EXPECT_EQ(Copy::hiddenMessage(true),
              "macOS is hiding its icon, usually because the menu bar is full. ⌃⌥⌘L still works.");
    EXPECT_EQ(Copy::unknownMessage(true), "Don’t see it? The menu bar may be full. ⌃⌥⌘L still works.");
    for (const auto& text :
         {Copy::livesHereMessage(false), Copy::hiddenMessage(false), Copy::unknownMessage(false)}) {
        EXPECT_EQ(text.find(Copy::hotkey), std::string::npos) << text;
        EXPECT_EQ(text.find("⌃"), std::string::npos) << text;
    }
    EXPECT_EQ(Copy::unknownMessage(false),
              "Don’t see it? The menu bar may be full. Quit another menu bar app to make room.");
}

TEST(Copy, EachTurnOffReasonHasItsText) {
    EXPECT_EQ(Copy::reason(TurnOffReason::timer, "9:41"), Copy::reasonTimer("9:41"));
    EXPECT_EQ(Copy::reason(TurnOffReason::heat, "9:41"), Copy::reasonHeat("9:41"));
    EXPECT_EQ(Copy::reason(TurnOffReason::battery, "9:41"), Copy::reasonBattery("9:41"));
    EXPECT_EQ(Copy::reason(TurnOffReason::unplugged, "9:41"), Copy::reasonUnplugged("9:41"));
    EXPECT_EQ(Copy::reason(TurnOffReason::offline, "9:41"), Copy::reasonOffline("9:41"));
    EXPECT_EQ(Copy::reason(TurnOffReason::sessions, "9:41"), Copy::reasonSessions("9:41"));
}

TEST(Copy, HourChoicesAreTheFourTimers) {
    const std::vector<std::pair<int, std::string>> expected{
        {1, "1 hour"}, {2, "2 hours"}, {4, "4 hours"}, {8, "8 hours"}};
    EXPECT_EQ(Copy::hourChoices(), expected);
}

} // namespace
} // namespace owl
