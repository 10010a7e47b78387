/*
 * Builds the app's sentences from shared names, limits and run-time values such as times and
 * percentages. Nearly all of them go through join, which glues pieces together in order. Texts
 * without run-time parts sit in function-local statics and are handed out by reference, those that
 * vary only by layout are kept as a pair by perLayout, and those with arguments are built again at
 * each call. Numbers come from Limits, so a sentence quotes the same value as the constant it
 * describes. everyText at the end gathers the results for one layout, using sample arguments.
 */
#include "ui/Copy.h"

#include "base/Names.h"
#include "base/Paths.h"
#include "logic/Forecast.h"
#include "platform/HotkeyService.h"

#include <cctype>
#include <initializer_list>

namespace owl::Copy {

namespace {

// Puts nothing between the pieces, so each carries its own spaces and punctuation. The pieces are
// views: a temporary such as number(30) lives until the whole join expression ends, and the result
// is a copy that no longer depends on it.
std::string join(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (auto piece : pieces) {
        out += piece;
    }
    return out;
}

std::string number(long long value) {
    return std::to_string(value);
}

// The floor as text, shared by the guard title, the two battery warnings and the turn-off reason,
// so they cannot quote different percentages.
const std::string& batteryFloor() {
    static const std::string made = number(Limits::batteryFloor);
    return made;
}

const std::string& offlineMinutes() {
    // The division by 60 and the cast drop any fraction: a limit of 600 reads "10", and so would
    // 630. The guard title, the turn-off reason and the refusal share this text.
    static const std::string made = number(static_cast<long long>(Limits::offlineFor / 60));
    return made;
}

// A built text per layout, made once each.
template <typename Make>
const std::string& perLayout(PathLayout which, Make make) {
    // Each lambda has a type of its own, so each caller gets its own instance of this template and
    // its own pair. The first call builds both layouts, whichever was asked for, and later calls
    // do not run make again. The lambda must therefore depend on its argument alone: a captured
    // value would stay frozen at what the first call saw.
    static const std::string made[2] = {make(PathLayout::macOS), make(PathLayout::xdg)};
    // Index 0 is macOS and any other layout is 1, which has to match the order in the initializer
    // above.
    return made[which == PathLayout::macOS ? 0 : 1];
}

} // namespace

PathLayout layout() {
    return hostLayout();
}

// The copy menu title and the copied notice both quote this example, so a change here reaches
// both.
const std::string& commandExample() {
    static const std::string made = join({Names::command, " on 4h"});
    return made;
}

std::string statusAwakeLeft(std::string_view left) {
    return join({"Awake with the lid closed (", left, " left)"});
}

// Pairs the number of hours with its label. The two are written separately, so an added choice
// must keep them in step, with the singular for 1.
const std::vector<std::pair<int, std::string>>& hourChoices() {
    static const std::vector<std::pair<int, std::string>> made{
        {1, "1 hour"}, {2, "2 hours"}, {4, "4 hours"}, {8, "8 hours"}};
    return made;
}

const std::string& batteryGuardTitle() {
    static const std::string made = join({"Battery drops to ", batteryFloor(), "%"});
    return made;
}

const std::string& offlineGuardTitle() {
    static const std::string made = join({"Offline for ", offlineMinutes(), " minutes"});
    return made;
}

const std::string& appMenu() {
    static const std::string made(Names::display);
    return made;
}

const std::string& copyCommandTitle() {
    static const std::string made = join({"Copy “", commandExample(), "”"});
    return made;
}

const std::string& installCommandMenu() {
    static const std::string made = join({"Install the ", Names::command, " command…"});
    return made;
}

const std::string& aboutTitle() {
    static const std::string made = join({"About ", Names::display});
    return made;
}

const std::string& uninstallMenu() {
    static const std::string made = join({"Uninstall ", Names::display, "…"});
    return made;
}

// Without a time left the parenthesis is dropped entirely: "2 sessions" and "1h" give "Held by 2
// sessions (1h left)", while no time gives "Held by 2 sessions".
std::string held(std::string_view subject, std::optional<std::string_view> left) {
    std::string out = join({"Held by ", subject});
    if (left) {
        out += join({" (", *left, " left)"});
    }
    return out;
}

// onlyName counts only when there is exactly one hold; otherwise it is ignored and the number is
// shown, as in "2 sessions".
std::string heldSubject(std::size_t holds, std::string_view onlyName) {
    if (holds == 1) {
        return std::string(onlyName);
    }
    return std::to_string(holds) + " sessions";
}

// The separator goes before each name but the first, so no comma trails: two names a and b end in
// "a, b". An empty list leaves just the lead-in.
std::string alsoKeptAwakeBy(const std::vector<std::string>& programs) {
    std::string out = "Also kept awake by: ";
    for (std::size_t i = 0; i < programs.size(); ++i) {
        out += (i == 0 ? "" : ", ") + programs[i];
    }
    return out;
}

// This and the two functions below fill a Forecast by position and let forecastLine do the
// wording, so the values must follow the order of its fields. The second value is true on battery
// and false on power. Where forecastLine returns nothing, the result is an empty string.
std::string forecastOnBatteryLeft(int percent, std::int64_t minutesLeft) {
    return forecastLine(Forecast{percent, true, false, minutesLeft, std::nullopt, std::nullopt}).value_or("");
}

std::string forecastOnBattery(int percent) {
    return forecastLine(Forecast{percent, true, false, std::nullopt, std::nullopt, std::nullopt})
        .value_or("");
}

std::string forecastOnPower(int percent) {
    return forecastLine(Forecast{percent, false, false, std::nullopt, std::nullopt, std::nullopt})
        .value_or("");
}

// The reason texts from here to reasonSessions end without a period, because lidClosedReason adds
// one when it embeds such a text.
std::string reasonTimer(std::string_view time) {
    return join({"Timer ended at ", time});
}

std::string reasonHeat(std::string_view time, PathLayout which) {
    return join(
        {"Went to sleep: ", which == PathLayout::macOS ? "Mac" : "notebook", " too hot (", time, ")"});
}

std::string reasonBattery(std::string_view time) {
    return join({"Went to sleep at ", batteryFloor(), "% battery (", time, ")"});
}

std::string reasonUnplugged(std::string_view time) {
    return join({"Went to sleep: unplugged (", time, ")"});
}

std::string reasonOffline(std::string_view time) {
    return join({"Went to sleep: offline for ", offlineMinutes(), " minutes (", time, ")"});
}

std::string reasonSessions(std::string_view time) {
    return join({"All sessions done (", time, ")"});
}

// Picks the sentence for a reason; which matters for heat alone, the one reason that names the
// machine.
std::string reason(TurnOffReason reason, std::string_view time, PathLayout which) {
    switch (reason) {
    case TurnOffReason::timer:
        return reasonTimer(time);
    case TurnOffReason::heat:
        return reasonHeat(time, which);
    case TurnOffReason::battery:
        return reasonBattery(time);
    case TurnOffReason::unplugged:
        return reasonUnplugged(time);
    case TurnOffReason::offline:
        return reasonOffline(time);
    case TurnOffReason::sessions:
        // Leaves the switch for the return below it, which also gives the function a result for a
        // value that matches no case.
        break;
    }
    return reasonSessions(time);
}

std::string batteryWillSleep(int percent) {
    return join({"Battery ", number(percent), "%. It sleeps at ", batteryFloor(), "%."});
}

std::string batteryWontSleep(int percent) {
    return join({"Battery ", number(percent), "%. Sleeping at ", batteryFloor(), "% is turned off."});
}

// Reduces a possibly long error to one short sentence. Only the first line is kept; without a line
// break find returns npos and substr takes the whole text. For example, "Not allowed.\r\nMore" is
// cut to "Not allowed.\r", stripped to "Not allowed", and shown as "Owlstay couldn’t switch: Not
// allowed."
std::string adminSwitchFailed(std::string_view why) {
    std::string line(why.substr(0, why.find('\n')));
    // Strips the ending because a period or an ellipsis is added below; the \r is what a
    // Windows-style line break leaves after the cut at \n.
    while (!line.empty() && (line.back() == ' ' || line.back() == '.' || line.back() == '\r')) {
        line.pop_back();
    }
    // Reached for an empty error, one that starts with a line break, or one whose first line holds
    // only spaces and periods.
    if (line.empty()) {
        return "Owlstay couldn’t switch. The log says why.";
    }
    // Counts bytes of the error line, not characters, and leaves out the words put before it.
    constexpr std::size_t longest = 90;
    if (line.size() > longest) {
        std::size_t cut = longest;
        // line[cut] is the first byte to be dropped. In UTF-8 a byte of the form 10xxxxxx
        // continues a character, so the cut moves back to that character's first byte. With a
        // three-byte character at bytes 89 to 91, cut goes from 90 to 89 and the whole character
        // is left out.
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
            --cut; // never inside a character
        }
        return join({"Owlstay couldn’t switch: ", line.substr(0, cut), "…"});
    }
    return join({"Owlstay couldn’t switch: ", line, "."});
}

std::string refusedBattery(int percent) {
    return join({"Battery ", number(percent), "%. Plug in to stay awake."});
}

const std::string& refusedOffline() {
    static const std::string made =
        join({"Offline for ", offlineMinutes(),
              " minutes, and you asked it to sleep then. Reconnect to stay awake."});
    return made;
}

const std::string& copiedTitle() {
    static const std::string made = join({"Copied “", commandExample(), "”"});
    return made;
}

const std::string& livesHere() {
    static const std::string made = join({Names::display, " lives here"});
    return made;
}

// Names the shortcut only when it works, so nobody is told to press keys that do nothing; clicking
// is offered either way.
std::string livesHereMessage(bool hotkeyWorks, PathLayout which) {
    return hotkeyWorks ? join({"Click it, or press ", hotkey.in(which), "."}) : "Click it to open the menu.";
}

const std::string& isRunning() {
    static const std::string made = join({Names::display, " is running"});
    return made;
}

// The layout decides the explanation and hotkeyWorks decides the way out. On xdg both cases end
// with starting the app again; on macOS the shortcut is named if it works, otherwise the advice is
// to make room.
std::string hiddenMessage(bool hotkeyWorks, PathLayout which) {
    if (which == PathLayout::xdg) {
        // On a Linux desktop a hidden icon means no tray host at all.
        return join({"This desktop shows no tray icons. On GNOME, turn on the AppIndicator extension. ",
                     hotkeyWorks ? join({hotkey.in(which), " still works, and starting "})
                                 : std::string("Until then, starting "),
                     Names::display, " again opens its menu."});
    }
    if (hotkeyWorks) {
        // The xdg case has already returned, so the macOS form of the shortcut is taken directly
        // instead of through in(which).
        return join({"macOS is hiding its icon, usually because the menu bar is full. ", hotkey.macOS,
                     " still works."});
    }
    return "macOS is hiding its icon. Quit another menu bar app to make room.";
}

const std::string& inMenuBar(PathLayout which) {
    return perLayout(which, [](PathLayout each) {
        return join(
            {Names::display, each == PathLayout::macOS ? " is in your menu bar" : " is in your tray"});
    });
}

// Worded as a question because the icon may well be visible, unlike hiddenMessage, which states
// that it is not. Each layout has its own guess at the cause, and the last sentence offers the
// shortcut or, without one, another way.
std::string unknownMessage(bool hotkeyWorks, PathLayout which) {
    if (which == PathLayout::xdg) {
        return join({"Don’t see it? The panel may keep tray icons behind an arrow. ",
                     hotkeyWorks ? join({hotkey.xdg, " still works."})
                                 : std::string("Starting it again opens its menu.")});
    }
    return join(
        {"Don’t see it? The menu bar may be full. ",
         hotkeyWorks ? join({hotkey.macOS, " still works."}) : "Quit another menu bar app to make room."});
}

// Takes no layout and uses the xdg form of the shortcut, since the advice is for Linux desktops.
// The last piece closes the sentence in both cases, either with the shortcut clause and its period
// or with a period alone.
std::string noTrayMessage(bool hotkeyWorks) {
    return join({Names::display,
                 " is running, but this desktop shows no tray icons. On GNOME, turn on the AppIndicator "
                 "extension; elsewhere, add a system tray to the panel. Meanwhile, starting ",
                 Names::display, " again opens its menu",
                 hotkeyWorks ? join({", and ", hotkey.xdg, " switches it."}) : std::string(".")});
}

const std::string& installsWhenOff() {
    static const std::string made = join({"It installs once ", Names::display, " is off."});
    return made;
}

std::string stillAwake(std::string_view duration) {
    return join({"Awake ", duration, " with the lid closed. Still awake."});
}

// Puts a period after reason, which must therefore come without one: "3h" and "Timer ended at
// 9:41" give "Lid closed 3h. Timer ended at 9:41."
std::string lidClosedReason(std::string_view duration, std::string_view reason) {
    return join({"Lid closed ", duration, ". ", reason, "."});
}

// from is the charge at the start and to the charge at the end: "1h", 80 and 60 give "Lid closed
// 1h, battery 80% to 60%".
std::string awayBattery(std::string_view duration, int from, int to) {
    return join({"Lid closed ", duration, ", battery ", number(from), "% to ", number(to), "%"});
}

std::string awayOnPower(std::string_view duration) {
    return join({"Lid closed ", duration, ", on power"});
}

const std::string& credits() {
    static const std::string made = join({"Made by ", Names::maker, ". ", Names::site});
    return made;
}

const std::string& finishSettingUp() {
    static const std::string made = join({"Finish setting up ", Names::display});
    return made;
}

// One sentence frame serves both layouts; only who asks for the password and what the machine is
// called differ. Edits to the shared pieces change both texts.
const std::string& setupIntro(PathLayout which) {
    return perLayout(which, [](PathLayout each) {
        const bool mac = each == PathLayout::macOS;
        return join({mac ? "macOS asks" : "The system asks", " for your password once. After that, ",
                     Names::display, mac ? " keeps your Mac awake" : " keeps this computer awake",
                     ", and lets it sleep again, ",
                     "without asking. Timers and low-battery sleep need this when the lid is closed."});
    });
}

const std::string& installCommandBox() {
    static const std::string made = join({"Install the `", Names::command, "` command for your agents"});
    return made;
}

const std::string& openAtLoginNeedsApplications() {
    static const std::string made = join({"Open at login (needs ", Names::display, " in Applications)"});
    return made;
}

// A full sentence with its period, where inMenuBar above gives a similar phrase without one.
const std::string& livesInMenuBar(PathLayout which) {
    return perLayout(which, [](PathLayout each) {
        return join({Names::display,
                     each == PathLayout::macOS ? " lives in your menu bar." : " lives in your tray."});
    });
}

// The lambda uses each, not which, for the shortcut as well as for the machine's name; both
// layouts are built in the same first call.
const std::string& pressOrClick(PathLayout which) {
    return perLayout(which, [](PathLayout each) {
        return join({"Press ", hotkey.in(each),
                     " or click the moon. While the sun is up, closing the lid won’t put ",
                     each == PathLayout::macOS ? "your Mac" : "your notebook", " to sleep."});
    });
}

// Differs from ownSetupIntro below in what is left to do: here the command is already in place and
// only opening at login remains, there setup also installs the command.
const std::string& ownPackagedIntro() {
    static const std::string made = join(
        {"This computer lets ", Names::display,
         " keep it awake, also with the lid closed, without a password, and the ", Names::command,
         " command is ready in your terminals. All that is left is opening ", Names::display, " at login."});
    return made;
}

const std::string& ownSetupIntro() {
    static const std::string made =
        join({"This computer lets ", Names::display,
              " keep it awake, also with the lid closed, without a password. Setup only puts the command "
              "where your terminals find it and opens ",
              Names::display, " at login."});
    return made;
}

const std::string& installOwnCommandBox() {
    static const std::string made =
        join({"Install the `", Names::command, "` command for your agents (in `~/.local/bin`)"});
    return made;
}

// Sets the command name and the path between backticks and inserts the path as given, without
// escaping.
std::string commandInstalledAt(std::string_view path) {
    return join({"The `", Names::command, "` command is in `", path, "`."});
}

std::string setupFailed(std::string_view detail) {
    return join({"Setup didn’t finish: ", detail});
}

const std::string& updateCommandTitle() {
    static const std::string made = join({"Update the ", Names::command, " command"});
    return made;
}

const std::string& installCommandTitle() {
    static const std::string made = join({"Install the ", Names::command, " command"});
    return made;
}

const std::string& commandReady() {
    static const std::string made = join({"The ", Names::command, " command is ready."});
    return made;
}

const std::string& moveTitle() {
    static const std::string made = join({"Move ", Names::display, " to your Applications folder?"});
    return made;
}

const std::string& copyTitle() {
    static const std::string made = join({"Copy ", Names::display, " to your Applications folder?"});
    return made;
}

// Takes the version that will be installed, whereas updateMessage takes the one already in the
// Applications folder; with 2.0 replacing 1.0, the title gets "2.0" and the message "1.0".
std::string updateTitle(std::string_view version) {
    return join({"Update ", Names::display, " to ", version, "?"});
}

std::string updateMessage(std::string_view version) {
    return join({"Your Applications folder has version ", version, ". That copy goes to the Trash."});
}

// Another sentence follows detail with only a space between, so detail has to bring its own
// closing period.
std::string moveFailed(std::string_view detail) {
    return join({"Couldn’t move it: ", detail, " You can drag it to Applications yourself."});
}

const std::string& uninstallTitle() {
    static const std::string made = join({"Uninstall ", Names::display, "?"});
    return made;
}

// The path is read when this is first called and kept in the text from then on; removesCommand
// does the same.
const std::string& removesRule() {
    static const std::string made = join({"the password rule, ", Paths::sudoers()});
    return made;
}

const std::string& removesCommand() {
    static const std::string made = join({"the ", Names::command, " command, ", Paths::command()});
    return made;
}

const std::string& removesSettings() {
    static const std::string made = join({Names::display, "’s settings"});
    return made;
}

std::string uninstallFailed(std::string_view detail) {
    return join({"Couldn’t uninstall: ", detail});
}

std::string aboutVersion(std::string_view version) {
    return join({"Version ", version});
}

namespace {
// Falls back to the app's name when no program name is known. The result is a view into the
// argument or the constant, so the caller's text must outlive its use.
std::string_view programName(std::string_view program) {
    return program.empty() ? Names::display : program;
}
} // namespace

// Only the body is cached per layout. The usage lines depend on program, and caching them would
// repeat the first caller's name for every later one.
std::string appHelp(std::string_view program, PathLayout which) {
    const std::string& body = perLayout(which, [](PathLayout each) {
        const bool mac = each == PathLayout::macOS;
        return join(
            {Names::display,
             mac ? " keeps your Mac awake with the lid closed and lives in the menu bar. It is usually "
                   "started from the Applications folder or at login."
                 : " keeps this computer awake with the lid closed and lives in the tray. It is usually "
                   "started from the desktop’s application menu or at login.",
             "\nStarting it again while it runs points to the running one.\n\n"
             "  --setup     open the setup window: the password rule, the ",
             Names::command,
             " command,\n              open at login\n"
             "  --reveal    point to the icon once it has started\n"
             "  --help      show this text and exit\n"
             "  --version   show the version and exit\n\n"
             "Terminals and coding agents keep it awake through the ",
             Names::command, " command (", Names::command, " --help).\n"});
    });
    const std::string_view name = programName(program);
    // Seven spaces put the second usage line under the first, past the width of "Usage: ".
    return join({"Usage: ", name, " [--setup] [--reveal]\n       ", name, " --help | --version\n\n", body});
}

// Ends with a line break, like appHelp and unknownOption, so these texts can be written to a
// terminal as they are.
const std::string& appVersionLine() {
    static const std::string made = join({Names::display, " ", Names::version, "\n"});
    return made;
}

// The name appears twice, as the prefix of the message and in the hint: program owl with --x gives
// "owl: unknown option “--x” (owl --help lists the options)".
std::string unknownOption(std::string_view argument, std::string_view program) {
    const std::string_view name = programName(program);
    return join({name, ": unknown option “", argument, "” (", name, " --help lists the options)\n"});
}

// Spells a shortcut the way each platform writes it. All three modifiers with "l" give "⌃⌥⌘L" on
// macOS and "Ctrl+Alt+Super+L" on xdg; command alone with "q" gives "⌘Q" and "Ctrl+Q".
std::string keyText(bool control, bool option, bool command, std::string_view key, PathLayout which) {
    std::string out;
    if (which == PathLayout::macOS) {
        out += control ? "⌃" : "";
        out += option ? "⌥" : "";
        out += command ? "⌘" : "";
    } else {
        // The flags keep their macOS names but map to other keys here: command becomes Ctrl and
        // control becomes Super. The order is reversed too, so Ctrl comes first.
        out += command ? "Ctrl+" : "";
        out += option ? "Alt+" : "";
        out += control ? "Super+" : "";
    }
    for (char c : key) {
        // The cast to unsigned char is required, since toupper is undefined for negative values
        // other than EOF and char may be signed.
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Turns a registration status into words. 0 means success on either layout; what another number
// means depends on the layout, so which must be the one the status came from.
std::string hotkeyOutcome(std::int32_t status, PathLayout which) {
    if (status == 0) {
        return "registered";
    }
    const std::string code = std::to_string(status);
    // On macOS a nonzero status is reported with its number as it is; the HotkeyStatus values
    // below are told apart only on xdg.
    if (which == PathLayout::macOS) {
        return "taken (RegisterEventHotKey " + code + ")";
    }
    if (status == HotkeyStatus::noService) {
        return "unavailable (no global shortcut service on this desktop)";
    }
    if (status == HotkeyStatus::declined) {
        return "unavailable (the desktop declined the shortcut)";
    }
    // What remains is taken as an X error number, so 10 reads "taken (the X11 grab failed with
    // error 10)".
    return "taken (the X11 grab failed with error " + code + ")";
}

// Calls the text functions with short sample arguments and returns the results in one vector. The
// list is kept by hand: a new text shows up only once it is added here. Texts that depend on the
// layout get which, so covering both layouts takes two calls.
std::vector<std::string> everyText(PathLayout which) {
    // The sample time passed to the turn-off reasons further down.
    const std::string time = "9:41";
    std::vector<std::string> all{commandExample(),
                                 statusAwakeLeft("2h"),
                                 std::string(statusAwake),
                                 std::string(statusAsleep),
                                 std::string(statusUnknown),
                                 std::string(letItSleep),
                                 std::string(stayAwakeLidClosed),
                                 std::string(hotkeyTaken.in(which)),
                                 std::string(stayAwakeFor),
                                 std::string(untilOffTitle),
                                 std::string(sleepAnywayIf),
                                 batteryGuardTitle(),
                                 std::string(heatGuardTitle.in(which)),
                                 offlineGuardTitle(),
                                 std::string(unpluggedGuardTitle),
                                 std::string(screenOff),
                                 std::string(setUpTitle),
                                 appMenu(),
                                 std::string(openAtLogin),
                                 copyCommandTitle(),
                                 installCommandMenu(),
                                 aboutTitle(),
                                 std::string(checkForUpdatesTitle),
                                 std::string(autoUpdatesTitle),
                                 uninstallMenu(),
                                 std::string(quitTitle),
                                 held(heldSubject(2, "a"), "1h"),
                                 forecastOnBatteryLeft(40, 90),
                                 forecastOnBattery(40),
                                 forecastOnPower(40),
                                 std::string(onTitle),
                                 std::string(onMessage),
                                 std::string(offTitle),
                                 std::string(offMessage),
                                 batteryWillSleep(30),
                                 batteryWontSleep(30),
                                 std::string(needsSetup),
                                 std::string(refusedTitle),
                                 refusedBattery(10),
                                 std::string(refusedUnplugged),
                                 std::string(refusedHeat.in(which)),
                                 refusedOffline(),
                                 copiedTitle(),
                                 std::string(copiedMessage.in(which)),
                                 livesHere(),
                                 isRunning(),
                                 inMenuBar(which),
                                 std::string(updateReady),
                                 installsWhenOff(),
                                 std::string(welcomeBack),
                                 stillAwake("3h"),
                                 lidClosedReason("3h", "x"),
                                 awayBattery("1h", 80, 60),
                                 awayOnPower("1h"),
                                 credits(),
                                 finishSettingUp(),
                                 setupIntro(which),
                                 installCommandBox(),
                                 openAtLoginNeedsApplications(),
                                 std::string(ruleNote.in(which)),
                                 std::string(skipForNow),
                                 std::string(finishSetup),
                                 livesInMenuBar(which),
                                 pressOrClick(which),
                                 std::string(done),
                                 std::string(accountNameNoRule.in(which)),
                                 std::string(ruleNotRead.in(which)),
                                 setupFailed("x"),
                                 updateCommandTitle(),
                                 std::string(updateCommandMessage.in(which)),
                                 std::string(update),
                                 installCommandTitle(),
                                 std::string(installCommandMessage.in(which)),
                                 std::string(install),
                                 commandReady(),
                                 ownSetupIntro(),
                                 installOwnCommandBox(),
                                 std::string(sshBox),
                                 std::string(sshNote),
                                 std::string(noPasswordNeeded),
                                 commandInstalledAt("~/.local/bin/owlstay"),
                                 std::string(noPromptTitle),
                                 std::string(noPromptMessage),
                                 std::string(copyCommandButton),
                                 std::string(copiedCommand),
                                 std::string(switchNeedsSetup),
                                 moveTitle(),
                                 std::string(moveMessage),
                                 std::string(moveButton),
                                 copyTitle(),
                                 std::string(copyMessage),
                                 std::string(copyButton),
                                 updateTitle("2.0"),
                                 updateMessage("1.0"),
                                 std::string(notNow),
                                 moveFailed("x"),
                                 uninstallTitle(),
                                 std::string(uninstallTurnsOff),
                                 std::string(uninstallRemoves),
                                 removesRule(),
                                 removesCommand(),
                                 removesSettings(),
                                 std::string(removesApp),
                                 std::string(passwordOnce.in(which)),
                                 std::string(uninstallButton),
                                 std::string(cancel),
                                 uninstallFailed("x"),
                                 aboutVersion("1.0"),
                                 std::string(hotkey.in(which)),
                                 std::string(loginService.in(which)),
                                 std::string(loginAgent.in(which)),
                                 std::string(keepingAwake.in(which)),
                                 std::string(noMenuBar.in(which))};
    // emplace_back constructs the string in place, so these constants need no explicit std::string
    // as in the list above.
    all.emplace_back(noTrayTitle);
    all.push_back(noTrayMessage(true));
    all.push_back(noTrayMessage(false));
    for (const auto& choice : hourChoices()) {
        all.push_back(choice.second);
    }
    // The reasons are spelled out because C++ enums cannot be looped over directly; a new
    // enumerator has to be added here and in reason.
    for (const TurnOffReason each :
         {TurnOffReason::timer, TurnOffReason::heat, TurnOffReason::battery, TurnOffReason::unplugged,
          TurnOffReason::offline, TurnOffReason::sessions}) {
        all.push_back(reason(each, time, which));
    }
    // These three messages change with the shortcut's state, so both variants are collected.
    for (const bool works : {true, false}) {
        all.push_back(livesHereMessage(works, which));
        all.push_back(hiddenMessage(works, which));
        all.push_back(unknownMessage(works, which));
    }
    // One sample with all three modifiers and one with a single modifier, which shows their order
    // and the form without the others.
    all.push_back(keyText(true, true, true, "l", which));
    all.push_back(keyText(false, false, true, "q", which));
    all.emplace_back(menuButton);
    // The empty program name takes the fallback in programName, so the usage lines show the app's
    // name.
    all.push_back(appHelp({}, which));
    all.push_back(appVersionLine());
    all.push_back(unknownOption("--x"));
    // 0 gives the success text and the two named statuses their own xdg texts; on macOS the
    // nonzero ones all share one wording and differ only in the number.
    for (const std::int32_t status : {0, -1, HotkeyStatus::noService, HotkeyStatus::declined, 10}) {
        all.push_back(hotkeyOutcome(status, which));
    }
    return all;
}

} // namespace owl::Copy
