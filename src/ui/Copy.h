#pragma once

#include "logic/Readings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace owl {

// Every sentence, title and label the user reads. Constants are plain texts; builders join them with
// the caller's values (whole numbers in plain digits, durations already written short, times of day
// already localized). Builders that depend only on fixed names are made once and kept.
namespace Copy {

inline constexpr std::string_view hotkey = "⌃⌥⌘L";
// The example command the menu copies: the tool name and " on 4h".
const std::string& commandExample();

// Status and menu.
inline constexpr std::string_view statusAwake = "Awake with the lid closed";
std::string statusAwakeLeft(std::string_view left);
inline constexpr std::string_view statusAsleep = "Sleeps when the lid closes";
inline constexpr std::string_view statusUnknown = "Couldn’t read the sleep setting";
inline constexpr std::string_view letItSleep = "Let it sleep when the lid closes";
inline constexpr std::string_view stayAwakeLidClosed = "Stay awake with the lid closed";
inline constexpr std::string_view hotkeyTaken = "⌃⌥⌘L is taken by another app";
inline constexpr std::string_view stayAwakeFor = "Stay awake for";
// Hours and the menu title for each timer choice.
const std::vector<std::pair<int, std::string>>& hourChoices();
inline constexpr std::string_view untilOffTitle = "Until I turn it off";
inline constexpr std::string_view sleepAnywayIf = "Sleep anyway if";
const std::string& batteryGuardTitle();
inline constexpr std::string_view heatGuardTitle = "Mac runs too hot";
const std::string& offlineGuardTitle();
inline constexpr std::string_view unpluggedGuardTitle = "Unplugged";
inline constexpr std::string_view screenOff = "Screen off when the lid closes";
inline constexpr std::string_view keepScreenOn = "Keep the screen on";
inline constexpr std::string_view setUpTitle = "Set up…";
const std::string& appMenu();
inline constexpr std::string_view openAtLogin = "Open at login";
const std::string& copyCommandTitle();
const std::string& installCommandMenu();
const std::string& aboutTitle();
inline constexpr std::string_view checkForUpdatesTitle = "Check for updates…";
inline constexpr std::string_view autoUpdatesTitle = "Check for updates automatically";
const std::string& uninstallMenu();
inline constexpr std::string_view quitTitle = "Quit";
// "Held by " + subject, with the time left when there is one.
std::string held(std::string_view subject, std::optional<std::string_view> left);
// The subject of held: the only hold's name, or the count of holds and " sessions".
std::string heldSubject(std::size_t holds, std::string_view onlyName);
// "Also kept awake by: " and the other programs that block sleep, by name.
std::string alsoKeptAwakeBy(const std::vector<std::string>& programs);
// The battery lines; the forecast line of the decision logic writes them, these name each case.
std::string forecastOnBatteryLeft(int percent, std::int64_t minutesLeft);
std::string forecastOnBattery(int percent);
std::string forecastOnPower(int percent);

// Reasons keeping-awake ended; time is the time of day the text is made.
std::string reasonTimer(std::string_view time);
std::string reasonHeat(std::string_view time);
std::string reasonBattery(std::string_view time);
std::string reasonUnplugged(std::string_view time);
std::string reasonOffline(std::string_view time);
std::string reasonSessions(std::string_view time);
// The text for reason, made at time.
std::string reason(TurnOffReason reason, std::string_view time);

// Notices.
inline constexpr std::string_view onTitle = "Awake with the lid closed";
inline constexpr std::string_view uninstalledPackageTitle = "Owlstay’s settings are removed";
inline constexpr std::string_view uninstalledPackageMessage =
    "The app itself came with your system’s package manager, which removes it: sudo apt remove owlstay";
inline constexpr std::string_view updatesByPackageTitle = "Updates come with your system";
inline constexpr std::string_view updatesByPackageMessage =
    "Your package manager installed Owlstay and keeps it up to date.";
inline constexpr std::string_view onMessage = "Close it. Your agents keep running.";
inline constexpr std::string_view notSavedTitle = "Awake, but not remembered";
inline constexpr std::string_view notSavedMessage =
    "Owlstay couldn’t save its settings (is the disk full?). Quitting still restores sleep.";
inline constexpr std::string_view offTitle = "Sleeps when the lid closes";
inline constexpr std::string_view offMessage = "Back to normal.";
std::string batteryWillSleep(int percent);
std::string batteryWontSleep(int percent);
inline constexpr std::string_view needsSetup =
    "Timers and low-battery sleep need setup first. Choose Set up… in the menu.";
inline constexpr std::string_view refusedTitle = "Not staying awake";
std::string refusedBattery(int percent);
inline constexpr std::string_view refusedUnplugged =
    "It’s on battery, and you asked it to sleep when unplugged. Plug in to stay awake.";
inline constexpr std::string_view refusedHeat = "The Mac is too hot. Try again once it has cooled down.";
const std::string& refusedOffline();
const std::string& copiedTitle();
inline constexpr std::string_view copiedMessage = "Paste it in Terminal or in your agent’s instructions.";
const std::string& livesHere();
std::string livesHereMessage(bool hotkeyWorks);
const std::string& isRunning();
std::string hiddenMessage(bool hotkeyWorks);
const std::string& inMenuBar();
std::string unknownMessage(bool hotkeyWorks);
inline constexpr std::string_view updateReady = "Update ready";
const std::string& installsWhenOff();
inline constexpr std::string_view welcomeBack = "Welcome back";
std::string stillAwake(std::string_view duration);
std::string lidClosedReason(std::string_view duration, std::string_view reason);

// Away lines.
std::string awayBattery(std::string_view duration, int from, int to);
std::string awayOnPower(std::string_view duration);

// About.
const std::string& credits();

// Setup window.
const std::string& finishSettingUp();
const std::string& setupIntro();
const std::string& installCommandBox();
const std::string& openAtLoginNeedsApplications();
inline constexpr std::string_view ruleNote = "Adds one rule. It allows these two commands and nothing else:\n"
                                             "`pmset -a disablesleep 1` and `pmset -a disablesleep 0`";
inline constexpr std::string_view skipForNow = "Skip for now";
inline constexpr std::string_view finishSetup = "Finish setup";
const std::string& livesInMenuBar();
const std::string& pressOrClick();
inline constexpr std::string_view done = "Done";
inline constexpr std::string_view accountNameNoRule =
    "Your account name can’t go in a sudoers rule, so macOS will ask for your password each time you switch.";
inline constexpr std::string_view ruleNotRead = "The rule is in place but sudo isn’t reading it, so macOS "
                                                "will ask for your password each time you switch.";
inline constexpr std::string_view ruleFailedCheck =
    "Setup stopped because the rule didn’t pass the sudoers check. Nothing was changed.";
std::string setupFailed(std::string_view detail);
const std::string& updateCommandTitle();
inline constexpr std::string_view updateCommandMessage =
    "This version comes with a new one for Terminal and your agents. macOS asks for your password once.";
inline constexpr std::string_view update = "Update";
const std::string& installCommandTitle();
inline constexpr std::string_view installCommandMessage =
    "It lets Terminal and your agents keep your Mac awake. macOS asks for your password once.";
inline constexpr std::string_view install = "Install";
const std::string& commandReady();

// Move to Applications.
const std::string& moveTitle();
inline constexpr std::string_view moveMessage =
    "It needs a fixed place to open at login. This copy goes to the Trash.";
inline constexpr std::string_view moveButton = "Move to Applications";
const std::string& copyTitle();
inline constexpr std::string_view copyMessage = "It needs a fixed place to open at login.";
inline constexpr std::string_view copyButton = "Copy to Applications";
std::string updateTitle(std::string_view version);
std::string updateMessage(std::string_view version);
inline constexpr std::string_view notNow = "Not now";
std::string moveFailed(std::string_view detail);

// Uninstaller.
const std::string& uninstallTitle();
inline constexpr std::string_view uninstallTurnsOff = "Lid sleep goes back to normal, then this is removed:";
inline constexpr std::string_view uninstallRemoves = "This is removed:";
const std::string& removesRule();
const std::string& removesCommand();
const std::string& removesSettings();
inline constexpr std::string_view removesApp = "the app, to the Trash";
inline constexpr std::string_view passwordOnce = "macOS asks for your password once.";
inline constexpr std::string_view uninstallButton = "Uninstall";
inline constexpr std::string_view cancel = "Cancel";
std::string uninstallFailed(std::string_view detail);

// About window.
std::string aboutVersion(std::string_view version);

} // namespace Copy

} // namespace owl
