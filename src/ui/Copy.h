#pragma once

#include "base/Paths.h"
#include "base/Translation.h"
#include "logic/Readings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace owl {

// Every sentence, title and label the user reads. Constants are plain texts; builders fill a whole
// translated sentence with the caller's values (whole numbers in plain digits, durations already
// written short, times of day already localized), counts in the language's plural form. Builders that
// depend only on fixed names are made once and kept.
namespace Copy {

// The text set follows the layout the paths use: the macOS layout speaks of the Mac, its menu bar and
// its password prompt; the XDG layout of a Linux desktop, its tray and the system's prompt. Builders
// that differ take the layout, defaulting to the one this program runs with, so both sets are testable.
PathLayout layout();

// A fixed text: English in the code and the catalogue, in the user's language where it is read.
struct Text {
    constexpr explicit Text(const char* text) : english(text) {}
    const char* english;
    std::string_view text() const { return tr(english); }
    operator std::string_view() const { return text(); }
    operator std::string() const { return std::string(text()); }
    const char* data() const { return tr(english); }
    std::size_t size() const { return text().size(); }
    bool operator==(std::string_view other) const { return text() == other; }
};

// A text that reads differently per layout; it reads as the running layout's text, the Linux one in
// the user's language (the Mac's set is never shown here).
struct LayoutText {
    constexpr LayoutText(const char* mac, const char* linux) : macOS(mac), xdg(linux) {}
    std::string_view macOS;
    std::string_view xdg;
    std::string_view in(PathLayout which) const {
        return which == PathLayout::macOS ? macOS : tr(xdg.data());
    }
    operator std::string_view() const { return in(layout()); }
    operator std::string() const { return std::string(in(layout())); }
};

// A per-layout name that stays as written: key names and the words of log lines.
struct PlainLayoutText {
    std::string_view macOS;
    std::string_view xdg;
    constexpr std::string_view in(PathLayout which) const { return which == PathLayout::macOS ? macOS : xdg; }
    operator std::string_view() const { return in(layout()); }
    operator std::string() const { return std::string(in(layout())); }
};

inline constexpr PlainLayoutText hotkey{"⌃⌥⌘L", "Ctrl+Alt+Super+L"};
// A menu key equivalent as the layout writes it: "⌃⌥⌘L" on the Mac; on Linux the command key is Ctrl
// and control is Super, so the same keys read "Ctrl+Alt+Super+L" and quitting "Ctrl+Q".
std::string keyText(bool control, bool option, bool command, std::string_view key,
                    PathLayout which = layout());
// The example command the menu copies: the tool name and " on 4h".
const std::string& commandExample();

// Status and menu.
inline constexpr auto statusAwake = Text("Awake with the lid closed");
std::string statusAwakeLeft(std::string_view left);
inline constexpr auto statusAsleep = Text("Sleeps when the lid closes");
inline constexpr auto statusUnknown = Text("Couldn’t read the sleep setting");
inline constexpr auto letItSleep = Text("Let it sleep when the lid closes");
inline constexpr auto stayAwakeLidClosed = Text("Stay awake with the lid closed");
inline constexpr auto hotkeyTaken =
    LayoutText("⌃⌥⌘L is taken by another app", "Ctrl+Alt+Super+L isn’t available here");
inline constexpr auto stayAwakeFor = Text("Stay awake for");
// Hours and the menu title for each timer choice.
const std::vector<std::pair<int, std::string>>& hourChoices();
inline constexpr auto untilOffTitle = Text("Until I turn it off");
inline constexpr auto sleepAnywayIf = Text("Sleep anyway if");
inline constexpr auto keepAwakeAutomatically = Text("Keep awake automatically");
inline constexpr auto noRules = Text("No rules yet");
inline constexpr auto editRules = Text("Edit rules\u2026");
// How many rules the menu lists; the editor shows them all.
inline constexpr std::size_t menuRules = 12;
const std::string& batteryGuardTitle();
inline constexpr auto heatGuardTitle = LayoutText("Mac runs too hot", "Notebook runs too hot");
const std::string& offlineGuardTitle();
inline constexpr auto unpluggedGuardTitle = Text("Unplugged");
inline constexpr auto screenOff = Text("Screen off when the lid closes");
inline constexpr auto keepScreenOn = Text("Keep the screen on");
inline constexpr auto setUpTitle = Text("Set up…");
const std::string& appMenu();
inline constexpr auto openAtLogin = Text("Open at login");
const std::string& copyCommandTitle();
const std::string& installCommandMenu();
const std::string& aboutTitle();
inline constexpr auto checkForUpdatesTitle = Text("Check for updates…");
inline constexpr auto autoUpdatesTitle = Text("Check for updates automatically");
const std::string& uninstallMenu();
inline constexpr auto quitTitle = Text("Quit");
// "Held by" the subject, with the time left when there is one.
std::string held(std::string_view subject, std::optional<std::string_view> left);
// The subject of held: the only hold's name, or the count of holds as sessions.
std::string heldSubject(std::size_t holds, std::string_view onlyName);
// "Also kept awake by:" and the other programs that block sleep, by name.
std::string alsoKeptAwakeBy(const std::vector<std::string>& programs);
// The battery lines; the forecast line of the decision logic writes them, these name each case.
std::string forecastOnBatteryLeft(int percent, std::int64_t minutesLeft);
std::string forecastOnBattery(int percent);
std::string forecastOnPower(int percent);

// Reasons keeping-awake ended; time is the time of day the text is made.
std::string reasonTimer(std::string_view time);
std::string reasonHeat(std::string_view time, PathLayout which = layout());
std::string reasonBattery(std::string_view time);
std::string reasonUnplugged(std::string_view time);
std::string reasonOffline(std::string_view time);
std::string reasonSessions(std::string_view time);
// The text for reason, made at time.
std::string reason(TurnOffReason reason, std::string_view time, PathLayout which = layout());
// The same in English, for the status file scripts read.
std::string reasonForFiles(TurnOffReason reason, std::string_view time, PathLayout which = layout());
// A reason as the sentence a notice shows.
std::string shownReason(std::string_view reason);

// Notices.
inline constexpr auto onTitle = Text("Awake with the lid closed");
inline constexpr auto uninstalledPackageTitle = Text("Owlstay’s settings are removed");
inline constexpr auto uninstalledPackageMessage =
    Text("The app itself came with your system’s package manager, which removes it: sudo apt remove owlstay");
inline constexpr auto updatesByPackageTitle = Text("Updates come with your system");
inline constexpr auto updatesByPackageMessage =
    Text("Your package manager installed Owlstay and keeps it up to date.");
inline constexpr auto onMessage = Text("Close it. Your agents keep running.");
inline constexpr auto notSavedTitle = Text("Awake, but not remembered");
inline constexpr auto notSavedMessage =
    Text("Owlstay couldn’t save its settings (is the disk full?). Quitting still restores sleep.");
inline constexpr auto offTitle = Text("Sleeps when the lid closes");
inline constexpr auto offMessage = Text("Back to normal.");
std::string batteryWillSleep(int percent);
std::string batteryWontSleep(int percent);
inline constexpr auto needsSetup =
    Text("Timers and low-battery sleep need setup first. Choose Set up… in the menu.");
inline constexpr auto refusedTitle = Text("Not staying awake");
inline constexpr auto stillAwakeTitle = Text("Still awake");
// A switch or setup where no login manager runs: nothing can hold the machine awake.
inline constexpr auto noLoginManagerTitle = Text("Owlstay can’t keep this computer awake");
inline constexpr auto noLoginManagerMessage =
    Text("No login manager (systemd-logind or elogind) runs here, and on Linux it is what holds a computer "
         "awake. No password changes that.");
inline constexpr auto noLoginManagerSetup =
    Text("Setup installs nothing here. Once systemd-logind or elogind runs, open setup again from the menu.");
inline constexpr auto ownEndFailed =
    Text("Owlstay couldn’t let go of keeping this computer awake. The log says why; try again.");
// A switch through the password prompt that failed other than by the user's dismissal: why, in one
// line, cut to a notice's length.
std::string adminSwitchFailed(std::string_view why);
inline constexpr auto noPromptReason = Text("no password prompt can open on this desktop");
std::string refusedBattery(int percent);
inline constexpr auto refusedUnplugged =
    Text("It’s on battery, and you asked it to sleep when unplugged. Plug in to stay awake.");
inline constexpr auto refusedHeat = LayoutText("The Mac is too hot. Try again once it has cooled down.",
                                               "The notebook is too hot. Try again once it has cooled down.");
const std::string& refusedOffline();
const std::string& copiedTitle();
inline constexpr auto copiedMessage = LayoutText("Paste it in Terminal or in your agent’s instructions.",
                                                 "Paste it in a terminal or in your agent’s instructions.");
const std::string& livesHere();
std::string livesHereMessage(bool hotkeyWorks, PathLayout which = layout());
const std::string& isRunning();
std::string hiddenMessage(bool hotkeyWorks, PathLayout which = layout());
const std::string& inMenuBar(PathLayout which = layout());
std::string unknownMessage(bool hotkeyWorks, PathLayout which = layout());
inline constexpr auto updateReady = Text("Update ready");
const std::string& installsWhenOff();
inline constexpr auto welcomeBack = Text("Welcome back");
std::string stillAwake(std::string_view duration);
std::string lidClosedReason(std::string_view duration, std::string_view reason);

// Away lines.
std::string awayBattery(std::string_view duration, int from, int to);
std::string awayOnPower(std::string_view duration);

// About.
const std::string& credits();

// Setup window.
const std::string& finishSettingUp();
const std::string& setupIntro(PathLayout which = layout());
const std::string& installCommandBox();
const std::string& openAtLoginNeedsApplications();
inline constexpr auto ruleNote =
    LayoutText("Adds one rule. It allows these two commands and nothing else:\n"
               "`pmset -a disablesleep 1` and `pmset -a disablesleep 0`",
               "Adds one rule. It allows two commands and nothing else:\n"
               "the one that takes the sleep inhibitor and the one that releases it");
inline constexpr auto skipForNow = Text("Skip for now");
inline constexpr auto finishSetup = Text("Finish setup");
const std::string& livesInMenuBar(PathLayout which = layout());
// How to switch: the hot key or the moon; without a hot key that answers, the moon alone.
const std::string& pressOrClick(PathLayout which = layout(), bool hotkeyWorks = true);
inline constexpr auto done = Text("Done");
inline constexpr auto accountNameNoRule = LayoutText(
    "Your account name can’t go in a sudoers rule, so macOS will ask for your password each time you switch.",
    "Your account name can’t go in a sudoers rule, so the system will ask for your password each time you "
    "switch.");
inline constexpr auto ruleNotRead =
    LayoutText("The rule is in place but sudo isn’t reading it, so macOS will ask "
               "for your password each time you switch.",
               "The rule is in place but sudo isn’t reading it, so the system will "
               "ask for your password each time you switch.");
inline constexpr auto ruleFailedCheck =
    Text("Setup stopped because the rule didn’t pass the sudoers check. Nothing was changed.");
std::string setupFailed(std::string_view detail);
const std::string& updateCommandTitle();
inline constexpr auto updateCommandMessage = LayoutText(
    "This version comes with a new one for Terminal and your agents. macOS asks for your password once.",
    "This version comes with a new one for terminals and your agents. The system asks for your password "
    "once.");
inline constexpr auto update = Text("Update");
const std::string& installCommandTitle();
inline constexpr auto installCommandMessage = LayoutText(
    "It lets Terminal and your agents keep your Mac awake. macOS asks for your password once.",
    "It lets terminals and your agents keep this computer awake. The system asks for your password once.");
inline constexpr auto install = Text("Install");
const std::string& commandReady();
// Where this session may keep the computer awake by itself (Linux: logind grants a local session its
// own inhibitor), setup needs no password.
const std::string& ownSetupIntro();
const std::string& ownPackagedIntro();
const std::string& installOwnCommandBox();
inline constexpr auto sshBox = Text("Also allow keeping awake from SSH sessions");
inline constexpr auto sshNote = Text(
    "Sessions over SSH can’t keep the computer awake by themselves. For them, setup adds one sudoers rule "
    "and asks for your password once.");
inline constexpr auto noPasswordNeeded =
    Text("No password needed: this session keeps the computer awake by itself.");
std::string commandInstalledAt(std::string_view path);
// When the password prompt can't be shown, the same setup runs from a terminal.
inline constexpr auto noPromptTitle = Text("The password prompt can’t open here");
inline constexpr auto noPromptMessage =
    Text("No authentication agent is running in this session, so the system can’t ask for your password. "
         "Run this once in a terminal instead; setup carries on when you come back:");
inline constexpr auto copyCommandButton = Text("Copy Command");
inline constexpr auto copiedCommand = Text("Copied. Paste it into a terminal and enter your password.");
// A switch that failed because nothing lets this session keep the computer awake yet.
inline constexpr auto switchNeedsSetup =
    Text("This session can’t keep the computer awake by itself, and setup isn’t done. Setup is open.");

// A rule that could switch on only through the password prompt, which no rule opens.
inline constexpr auto ruleNeedsPassword =
    Text("A rule can’t keep this computer awake here without a password. Switch on by hand, or run setup.");

// Move to Applications.
const std::string& moveTitle();
inline constexpr auto moveMessage =
    Text("It needs a fixed place to open at login. This copy goes to the Trash.");
inline constexpr auto moveButton = Text("Move to Applications");
const std::string& copyTitle();
inline constexpr auto copyMessage = Text("It needs a fixed place to open at login.");
inline constexpr auto copyButton = Text("Copy to Applications");
std::string updateTitle(std::string_view version);
std::string updateMessage(std::string_view version);
inline constexpr auto notNow = Text("Not now");
std::string moveFailed(std::string_view detail);

// Uninstaller.
const std::string& uninstallTitle();
inline constexpr auto uninstallTurnsOff = Text("Lid sleep goes back to normal, then this is removed:");
inline constexpr auto uninstallRemoves = Text("This is removed:");
const std::string& removesRule();
const std::string& removesCommand();
// The same lines for the rule and the command where they are found.
std::string removesRuleAt(std::string_view path);
std::string removesCommandAt(std::string_view path);
const std::string& removesSettings();
inline constexpr auto removesApp = Text("the app, to the Trash");
inline constexpr auto passwordOnce =
    LayoutText("macOS asks for your password once.", "The system asks for your password once.");
inline constexpr auto uninstallButton = Text("Uninstall");
inline constexpr auto cancel = Text("Cancel");
std::string uninstallFailed(std::string_view detail);
// Uninstall where no password prompt can open: the same removal runs from a terminal.
inline constexpr auto uninstallNoPromptMessage =
    Text("No authentication agent is running in this session, so the system can’t ask for your password. "
         "Run this once in a terminal, then choose Continue; nothing is changed until it has run:");
inline constexpr auto uninstallNotRunYet = Text(
    "The command hasn’t finished yet. Run it in a terminal and enter your password, then choose Continue.");
inline constexpr auto continueButton = Text("Continue");

// About window.
std::string aboutVersion(std::string_view version);

// The window that stands in for a missing tray: its button opens the menu.
inline constexpr auto menuButton = Text("Open the menu");

// The app's command line.
inline constexpr std::string_view setupOption = "--setup";
// The help text; program is the name the app was started by (owlstay-app from the package), which
// its usage lines and the refusal name. Empty: the app's own name.
std::string appHelp(std::string_view program = {}, PathLayout which = layout());
const std::string& appVersionLine();
// The one line for an argument the app does not know.
std::string unknownOption(std::string_view argument, std::string_view program = {});

// Log lines that name the platform's facilities.
// How the hot key's registration went, after "hotkey " and its label: "registered" or why not.
std::string hotkeyOutcome(std::int32_t status, PathLayout which = layout());
inline constexpr PlainLayoutText loginService{"SMAppService", "XDG autostart"};
inline constexpr PlainLayoutText loginAgent{"the LaunchAgent", "the systemd user unit"};
// What the keep-awake token and the lid inhibitor give as their reason.
inline constexpr PlainLayoutText keepingAwake{"Keeping the Mac awake with the lid closed",
                                              "Keeping this computer awake with the lid closed"};
// A desktop with no tray at all (only on Linux: the Mac always has its menu bar).
inline constexpr auto noTrayTitle = Text("No tray on this desktop");
std::string noTrayMessage(bool hotkeyWorks);
inline constexpr PlainLayoutText noMenuBar{"(no menu bar: the status item could not be made)",
                                           "(no tray: the tray icon could not be made)"};

// Every text of a layout's set, with sample values in the builders: for checks that walk them all.
std::vector<std::string> everyText(PathLayout which);

} // namespace Copy

} // namespace owl
