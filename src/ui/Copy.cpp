#include "ui/Copy.h"

#include "base/Names.h"
#include "base/Paths.h"
#include "logic/Forecast.h"
#include "platform/HotkeyService.h"

#include <cctype>
#include <initializer_list>

namespace owl::Copy {

namespace {

// For the Mac's set, which is never shown here and so never translated, and for names.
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

constexpr auto offlineCount = static_cast<unsigned long>(Limits::offlineFor / 60);

const std::string& offlineMinutes() {
    static const std::string made = number(static_cast<long long>(offlineCount));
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

// The catalogue's words, or the English ones where the text goes to a file a script reads.
struct Words {
    bool english;
    const char* tr(const char* text) const { return english ? text : owl::tr(text); }
    const char* trn(const char* one, const char* many, unsigned long n) const {
        return english ? (n == 1 ? one : many) : owl::trn(one, many, n);
    }
};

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
    // TRANSLATORS: %s is the time left, written short ("2h 15m").
    return fill(tr("Awake with the lid closed (%s left)"), {left});
}

const std::vector<std::pair<int, std::string>>& hourChoices() {
    static const std::vector<std::pair<int, std::string>> made = [] {
        std::vector<std::pair<int, std::string>> choices;
        for (const int hours : {1, 2, 4, 8}) {
            // TRANSLATORS: a choice in the "Stay awake for" menu.
            choices.emplace_back(
                hours, fill(trn("%d hour", "%d hours", static_cast<unsigned long>(hours)), {number(hours)}));
        }
        return choices;
    }();
    return made;
}

const std::string& batteryGuardTitle() {
    // TRANSLATORS: a choice under "Sleep anyway if"; %d is the battery level in percent.
    static const std::string made = fill(tr("Battery drops to %d%%"), {batteryFloor()});
    return made;
}

const std::string& offlineGuardTitle() {
    // TRANSLATORS: a choice under "Sleep anyway if".
    static const std::string made =
        fill(trn("Offline for %d minute", "Offline for %d minutes", offlineCount), {offlineMinutes()});
    return made;
}

const std::string& appMenu() {
    static const std::string made(Names::display);
    return made;
}

const std::string& copyCommandTitle() {
    // TRANSLATORS: a menu item; %s is the example command it copies ("owlstay on 4h").
    static const std::string made = fill(tr("Copy “%s”"), {commandExample()});
    return made;
}

const std::string& installCommandMenu() {
    // TRANSLATORS: a menu item; %s is the command's name (owlstay).
    static const std::string made = fill(tr("Install the %s command…"), {Names::command});
    return made;
}

const std::string& aboutTitle() {
    // TRANSLATORS: a menu item; %s is the app's name.
    static const std::string made = fill(tr("About %s"), {Names::display});
    return made;
}

const std::string& uninstallMenu() {
    // TRANSLATORS: a menu item; %s is the app's name.
    static const std::string made = fill(tr("Uninstall %s…"), {Names::display});
    return made;
}

std::string held(std::string_view subject, std::optional<std::string_view> left) {
    if (left) {
        // TRANSLATORS: first %s is what holds the computer awake (a session's name, or "3 sessions"),
        // second the time left written short ("2h 15m").
        return fill(tr("Held by %s (%s left)"), {subject, *left});
    }
    // TRANSLATORS: %s is what holds the computer awake (a session's name, or "3 sessions").
    return fill(tr("Held by %s"), {subject});
}

std::string heldSubject(std::size_t holds, std::string_view onlyName) {
    if (holds == 1) {
        return std::string(onlyName);
    }
    // TRANSLATORS: what holds the computer awake, in "Held by %s".
    return fill(trn("%d session", "%d sessions", holds), {number(static_cast<long long>(holds))});
}

std::string alsoKeptAwakeBy(const std::vector<std::string>& programs) {
    std::string names;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        names += (i == 0 ? "" : ", ") + programs[i];
    }
    // TRANSLATORS: %s lists other programs that block sleep, by name, separated by commas.
    return fill(tr("Also kept awake by: %s"), {names});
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

namespace {

// In the status file the reason stays English; the menu and the notices show it translated.
std::string reasonIn(Words words, TurnOffReason reason, std::string_view time, PathLayout which) {
    switch (reason) {
    case TurnOffReason::timer:
        // TRANSLATORS: why the computer slept again; %s is the time of day.
        return fill(words.tr("Timer ended at %s"), {time});
    case TurnOffReason::heat:
        if (which == PathLayout::macOS) {
            return join({"Went to sleep: Mac too hot (", time, ")"});
        }
        // TRANSLATORS: why the computer slept again; %s is the time of day.
        return fill(words.tr("Went to sleep: notebook too hot (%s)"), {time});
    case TurnOffReason::battery:
        // TRANSLATORS: why the computer slept again; %d is the battery level in percent, %s the time of
        // day.
        return fill(words.tr("Went to sleep at %d%% battery (%s)"), {batteryFloor(), time});
    case TurnOffReason::unplugged:
        // TRANSLATORS: why the computer slept again; %s is the time of day.
        return fill(words.tr("Went to sleep: unplugged (%s)"), {time});
    case TurnOffReason::offline:
        // TRANSLATORS: why the computer slept again; %s is the time of day.
        return fill(words.trn("Went to sleep: offline for %d minute (%s)",
                              "Went to sleep: offline for %d minutes (%s)", offlineCount),
                    {offlineMinutes(), time});
    case TurnOffReason::sessions:
        break;
    }
    // TRANSLATORS: why the computer slept again: the sessions that held it awake ended; %s is the time
    // of day.
    return fill(words.tr("All sessions done (%s)"), {time});
}

} // namespace

std::string reasonTimer(std::string_view time) {
    return reasonIn(Words{false}, TurnOffReason::timer, time, layout());
}

std::string reasonHeat(std::string_view time, PathLayout which) {
    return reasonIn(Words{false}, TurnOffReason::heat, time, which);
}

std::string reasonBattery(std::string_view time) {
    return reasonIn(Words{false}, TurnOffReason::battery, time, layout());
}

std::string reasonUnplugged(std::string_view time) {
    return reasonIn(Words{false}, TurnOffReason::unplugged, time, layout());
}

std::string reasonOffline(std::string_view time) {
    return reasonIn(Words{false}, TurnOffReason::offline, time, layout());
}

std::string reasonSessions(std::string_view time) {
    return reasonIn(Words{false}, TurnOffReason::sessions, time, layout());
}

std::string reason(TurnOffReason reason, std::string_view time, PathLayout which) {
    return reasonIn(Words{false}, reason, time, which);
}

std::string reasonForFiles(TurnOffReason reason, std::string_view time, PathLayout which) {
    return reasonIn(Words{true}, reason, time, which);
}

std::string shownReason(std::string_view reason) {
    // TRANSLATORS: why the computer slept again, made a sentence in a notice; %s is the reason
    // ("Timer ended at 9:41").
    return fill(tr("%s."), {reason});
}

std::string batteryWillSleep(int percent) {
    // TRANSLATORS: the first %d is the battery level now, the second where it sleeps, in percent.
    return fill(tr("Battery %d%%. It sleeps at %d%%."), {number(percent), batteryFloor()});
}

std::string batteryWontSleep(int percent) {
    // TRANSLATORS: the first %d is the battery level now, the second where it would sleep, in percent.
    return fill(tr("Battery %d%%. Sleeping at %d%% is turned off."), {number(percent), batteryFloor()});
}

std::string adminSwitchFailed(std::string_view why) {
    std::string line(why.substr(0, why.find('\n')));
    while (!line.empty() && (line.back() == ' ' || line.back() == '.' || line.back() == '\r')) {
        line.pop_back();
    }
    if (line.empty()) {
        return tr("Owlstay couldn’t switch. The log says why.");
    }
    constexpr std::size_t longest = 90;
    if (line.size() > longest) {
        std::size_t cut = longest;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
            --cut; // never inside a character
        }
        // TRANSLATORS: %s is the start of the system's reason, cut short.
        return fill(tr("Owlstay couldn’t switch: %s…"), {line.substr(0, cut)});
    }
    // TRANSLATORS: %s is the system's reason.
    return fill(tr("Owlstay couldn’t switch: %s."), {line});
}

std::string refusedBattery(int percent) {
    // TRANSLATORS: %d is the battery level in percent.
    return fill(tr("Battery %d%%. Plug in to stay awake."), {number(percent)});
}

const std::string& refusedOffline() {
    static const std::string made = fill(
        trn("Offline for %d minute, and you asked it to sleep then. Reconnect to stay awake.",
            "Offline for %d minutes, and you asked it to sleep then. Reconnect to stay awake.", offlineCount),
        {offlineMinutes()});
    return made;
}

namespace {

// A notice's title made from a pattern: the log names it in English (Translation::englishOf).
std::string titled(const char* pattern, std::initializer_list<std::string_view> values) {
    std::string shown = fill(tr(pattern), values);
    Translation::remember(shown, fill(pattern, values));
    return shown;
}

} // namespace

const std::string& copiedTitle() {
    // TRANSLATORS: %s is the example command just copied ("owlstay on 4h").
    static const std::string made = titled(mark("Copied “%s”"), {commandExample()});
    return made;
}

const std::string& livesHere() {
    // TRANSLATORS: a notice pointing at the tray icon; %s is the app's name.
    static const std::string made = titled(mark("%s lives here"), {Names::display});
    return made;
}

std::string livesHereMessage(bool hotkeyWorks, PathLayout which) {
    // TRANSLATORS: %s is the hot key (Ctrl+Alt+Super+L).
    return hotkeyWorks ? fill(tr("Click it, or press %s."), {hotkey.in(which)})
                       : std::string(tr("Click it to open the menu."));
}

const std::string& isRunning() {
    // TRANSLATORS: %s is the app's name.
    static const std::string made = titled(mark("%s is running"), {Names::display});
    return made;
}

std::string hiddenMessage(bool hotkeyWorks, PathLayout which) {
    if (which == PathLayout::xdg) {
        // On a Linux desktop a hidden icon means no tray host at all.
        if (hotkeyWorks) {
            // TRANSLATORS: the first %s is the hot key (Ctrl+Alt+Super+L), the second the app's name.
            return fill(
                tr("This desktop shows no tray icons. On GNOME, turn on the AppIndicator extension. %s "
                   "still works, and starting %s again opens its menu."),
                {hotkey.xdg, Names::display});
        }
        // TRANSLATORS: %s is the app's name.
        return fill(tr("This desktop shows no tray icons. On GNOME, turn on the AppIndicator extension. "
                       "Until then, starting %s again opens its menu."),
                    {Names::display});
    }
    if (hotkeyWorks) {
        return join({"macOS is hiding its icon, usually because the menu bar is full. ", hotkey.macOS,
                     " still works."});
    }
    return "macOS is hiding its icon. Quit another menu bar app to make room.";
}

const std::string& inMenuBar(PathLayout which) {
    return perLayout(which, [](PathLayout each) {
        if (each == PathLayout::macOS) {
            return join({Names::display, " is in your menu bar"});
        }
        // TRANSLATORS: %s is the app's name.
        return titled(mark("%s is in your tray"), {Names::display});
    });
}

std::string unknownMessage(bool hotkeyWorks, PathLayout which) {
    if (which == PathLayout::xdg) {
        if (hotkeyWorks) {
            // TRANSLATORS: %s is the hot key (Ctrl+Alt+Super+L).
            return fill(tr("Don’t see it? The panel may keep tray icons behind an arrow. %s still works."),
                        {hotkey.xdg});
        }
        return tr("Don’t see it? The panel may keep tray icons behind an arrow. Starting it again opens its "
                  "menu.");
    }
    return join(
        {"Don’t see it? The menu bar may be full. ",
         hotkeyWorks ? join({hotkey.macOS, " still works."}) : "Quit another menu bar app to make room."});
}

std::string noTrayMessage(bool hotkeyWorks) {
    if (hotkeyWorks) {
        // TRANSLATORS: the first and second %s are the app's name, the third the hot key
        // (Ctrl+Alt+Super+L).
        return fill(
            tr("%s is running, but this desktop shows no tray icons. On GNOME, turn on the "
               "AppIndicator extension; elsewhere, add a system tray to the panel. Meanwhile, starting "
               "%s again opens its menu, and %s switches it."),
            {Names::display, Names::display, hotkey.xdg});
    }
    // TRANSLATORS: both %s are the app's name.
    return fill(tr("%s is running, but this desktop shows no tray icons. On GNOME, turn on the AppIndicator "
                   "extension; elsewhere, add a system tray to the panel. Meanwhile, starting %s again opens "
                   "its menu."),
                {Names::display, Names::display});
}

const std::string& installsWhenOff() {
    // TRANSLATORS: about an update; %s is the app's name.
    static const std::string made = fill(tr("It installs once %s is off."), {Names::display});
    return made;
}

std::string stillAwake(std::string_view duration) {
    // TRANSLATORS: %s is how long it was awake, written short ("2h 15m").
    return fill(tr("Awake %s with the lid closed. Still awake."), {duration});
}

std::string lidClosedReason(std::string_view duration, std::string_view reason) {
    // TRANSLATORS: the first %s is how long the lid was closed ("2h 15m"), the second why the computer
    // slept again ("Timer ended at 9:41").
    return fill(tr("Lid closed %s. %s."), {duration, reason});
}

std::string awayBattery(std::string_view duration, int from, int to) {
    // TRANSLATORS: %s is how long the lid was closed ("2h 15m"); the %d are the battery levels before
    // and after, in percent.
    return fill(tr("Lid closed %s, battery %d%% to %d%%"), {duration, number(from), number(to)});
}

std::string awayOnPower(std::string_view duration) {
    // TRANSLATORS: %s is how long the lid was closed ("2h 15m").
    return fill(tr("Lid closed %s, on power"), {duration});
}

const std::string& credits() {
    // TRANSLATORS: in the About window; the first %s is the maker's name, the second the web site.
    static const std::string made = fill(tr("Made by %s. %s"), {Names::maker, Names::site});
    return made;
}

const std::string& finishSettingUp() {
    // TRANSLATORS: the setup window's title; %s is the app's name.
    static const std::string made = fill(tr("Finish setting up %s"), {Names::display});
    return made;
}

const std::string& setupIntro(PathLayout which) {
    return perLayout(which, [](PathLayout each) {
        if (each == PathLayout::macOS) {
            return join({"macOS asks for your password once. After that, ", Names::display,
                         " keeps your Mac awake, and lets it sleep again, without asking. Timers and "
                         "low-battery sleep need this when the lid is closed."});
        }
        // TRANSLATORS: %s is the app's name.
        return fill(tr("The system asks for your password once. After that, %s keeps this computer awake, "
                       "and lets it sleep again, without asking. Timers and low-battery sleep need this when "
                       "the lid is closed."),
                    {Names::display});
    });
}

const std::string& installCommandBox() {
    // TRANSLATORS: a check box; %s is the command's name. Text between backticks shows as code.
    static const std::string made = fill(tr("Install the `%s` command for your agents"), {Names::command});
    return made;
}

const std::string& openAtLoginNeedsApplications() {
    // TRANSLATORS: a check box; %s is the app's name.
    static const std::string made = fill(tr("Open at login (needs %s in Applications)"), {Names::display});
    return made;
}

const std::string& livesInMenuBar(PathLayout which) {
    return perLayout(which, [](PathLayout each) {
        if (each == PathLayout::macOS) {
            return join({Names::display, " lives in your menu bar."});
        }
        // TRANSLATORS: %s is the app's name.
        return fill(tr("%s lives in your tray."), {Names::display});
    });
}

const std::string& pressOrClick(PathLayout which, bool hotkeyWorks) {
    if (!hotkeyWorks) {
        // TRANSLATORS: the moon and the sun are the tray icon's two looks.
        static const std::string made =
            tr("Click the moon in the tray. While the sun is up, closing the lid won’t "
               "put your notebook to sleep.");
        return made;
    }
    return perLayout(which, [](PathLayout each) {
        if (each == PathLayout::macOS) {
            return join({"Press ", hotkey.macOS,
                         " or click the moon. While the sun is up, closing the lid won’t put your Mac to "
                         "sleep."});
        }
        // TRANSLATORS: %s is the hot key (Ctrl+Alt+Super+L); the moon and the sun are the tray icon's
        // two looks.
        return fill(tr("Press %s or click the moon. While the sun is up, closing the lid won’t put your "
                       "notebook to sleep."),
                    {hotkey.xdg});
    });
}

const std::string& ownPackagedIntro() {
    // TRANSLATORS: the first and third %s are the app's name, the second the command's name.
    static const std::string made =
        fill(tr("This computer lets %s keep it awake, also with the lid closed, without a password, and the "
                "%s command is ready in your terminals. All that is left is opening %s at login."),
             {Names::display, Names::command, Names::display});
    return made;
}

const std::string& ownSetupIntro() {
    // TRANSLATORS: both %s are the app's name.
    static const std::string made =
        fill(tr("This computer lets %s keep it awake, also with the lid closed, without a password. Setup "
                "only puts the command where your terminals find it and opens %s at login."),
             {Names::display, Names::display});
    return made;
}

const std::string& installOwnCommandBox() {
    // TRANSLATORS: a check box; %s is the command's name. Text between backticks shows as code.
    static const std::string made =
        fill(tr("Install the `%s` command for your agents (in `~/.local/bin`)"), {Names::command});
    return made;
}

std::string commandInstalledAt(std::string_view path) {
    // TRANSLATORS: the first %s is the command's name, the second where it is. Text between backticks
    // shows as code.
    return fill(tr("The `%s` command is in `%s`."), {Names::command, path});
}

std::string setupFailed(std::string_view detail) {
    // TRANSLATORS: %s is the system's reason.
    return fill(tr("Setup didn’t finish: %s"), {detail});
}

const std::string& updateCommandTitle() {
    // TRANSLATORS: %s is the command's name.
    static const std::string made = fill(tr("Update the %s command"), {Names::command});
    return made;
}

const std::string& installCommandTitle() {
    // TRANSLATORS: %s is the command's name.
    static const std::string made = fill(tr("Install the %s command"), {Names::command});
    return made;
}

const std::string& commandReady() {
    // TRANSLATORS: %s is the command's name.
    static const std::string made = fill(tr("The %s command is ready."), {Names::command});
    return made;
}

const std::string& moveTitle() {
    // TRANSLATORS: %s is the app's name.
    static const std::string made = fill(tr("Move %s to your Applications folder?"), {Names::display});
    return made;
}

const std::string& copyTitle() {
    // TRANSLATORS: %s is the app's name.
    static const std::string made = fill(tr("Copy %s to your Applications folder?"), {Names::display});
    return made;
}

std::string updateTitle(std::string_view version) {
    // TRANSLATORS: the first %s is the app's name, the second a version number.
    return fill(tr("Update %s to %s?"), {Names::display, version});
}

std::string updateMessage(std::string_view version) {
    // TRANSLATORS: %s is a version number.
    return fill(tr("Your Applications folder has version %s. That copy goes to the Trash."), {version});
}

std::string moveFailed(std::string_view detail) {
    // TRANSLATORS: %s is the system's reason, a sentence of its own.
    return fill(tr("Couldn’t move it: %s You can drag it to Applications yourself."), {detail});
}

const std::string& uninstallTitle() {
    // TRANSLATORS: %s is the app's name.
    static const std::string made = fill(tr("Uninstall %s?"), {Names::display});
    return made;
}

std::string removesRuleAt(std::string_view path) {
    // TRANSLATORS: a line in the list of what Uninstall removes; %s is the rule's file.
    return fill(tr("the password rule, %s"), {path});
}

std::string removesCommandAt(std::string_view path) {
    // TRANSLATORS: a line in the list of what Uninstall removes; the first %s is the command's name,
    // the second its file.
    return fill(tr("the %s command, %s"), {Names::command, path});
}

const std::string& removesRule() {
    static const std::string made = removesRuleAt(Paths::sudoers());
    return made;
}

const std::string& removesCommand() {
    static const std::string made = removesCommandAt(Paths::command());
    return made;
}

const std::string& removesSettings() {
    // TRANSLATORS: a line in the list of what Uninstall removes; %s is the app's name.
    static const std::string made = fill(tr("%s’s settings"), {Names::display});
    return made;
}

std::string uninstallFailed(std::string_view detail) {
    // TRANSLATORS: %s is the system's reason.
    return fill(tr("Couldn’t uninstall: %s"), {detail});
}

std::string aboutVersion(std::string_view version) {
    // TRANSLATORS: %s is a version number.
    return fill(tr("Version %s"), {version});
}

namespace {
// Falls back to the app's name when no program name is known. The result is a view into the
// argument or the constant, so the caller's text must outlive its use.
std::string_view programName(std::string_view program) {
    return program.empty() ? Names::display : program;
}
} // namespace

std::string appHelp(std::string_view program, PathLayout which) {
    const std::string& body = perLayout(which, [](PathLayout each) {
        const std::string about =
            each == PathLayout::macOS
                ? join({Names::display,
                        " keeps your Mac awake with the lid closed and lives in the menu bar. It "
                        "is usually started from the Applications folder or at login.\nStarting "
                        "it again while it runs points to the running one."})
                // TRANSLATORS: the app's --help text; %s is the app's name.
                : fill(tr("%s keeps this computer awake with the lid closed and lives in the tray. It is "
                          "usually started from the desktop’s application menu or at login.\nStarting it "
                          "again "
                          "while it runs points to the running one."),
                       {Names::display});
        // TRANSLATORS: the app's --help text: keep the option names as they are and the descriptions
        // lined up under each other. %s is the command's name.
        const std::string options = fill(tr("  --setup     open the setup window: the password rule, the %s "
                                            "command,\n              open at login\n"
                                            "  --reveal    point to the icon once it has started\n"
                                            "  --help      show this text and exit\n"
                                            "  --version   show the version and exit"),
                                         {Names::command});
        // TRANSLATORS: the app's --help text; each %s is the command's name.
        const std::string command =
            fill(tr("Terminals and coding agents keep it awake through the %s command (%s --help)."),
                 {Names::command, Names::command});
        return join({about, "\n\n", options, "\n\n", command, "\n"});
    });
    const std::string_view name = programName(program);
    // TRANSLATORS: the app's --help text: keep the options as they are. Both %s are the program's name;
    // the second line's start lines up with the first's.
    return join({fill(tr("Usage: %s [--setup] [--reveal]\n       %s --help | --version"), {name, name}),
                 "\n\n", body});
}

// Ends with a line break, like appHelp and unknownOption, so these texts can be written to a
// terminal as they are.
const std::string& appVersionLine() {
    static const std::string made = join({Names::display, " ", Names::version, "\n"});
    return made;
}

std::string unknownOption(std::string_view argument, std::string_view program) {
    const std::string_view name = programName(program);
    // TRANSLATORS: the first and third %s are the program's name, the second the option it was given.
    return fill(tr("%s: unknown option “%s” (%s --help lists the options)"), {name, argument, name}) + "\n";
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

std::vector<std::string> everyText(PathLayout which) {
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
                                 pressOrClick(which, false),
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
    all.emplace_back(noTrayTitle);
    all.push_back(noTrayMessage(true));
    all.push_back(noTrayMessage(false));
    for (const auto& choice : hourChoices()) {
        all.push_back(choice.second);
    }
    for (const TurnOffReason each :
         {TurnOffReason::timer, TurnOffReason::heat, TurnOffReason::battery, TurnOffReason::unplugged,
          TurnOffReason::offline, TurnOffReason::sessions}) {
        all.push_back(reason(each, time, which));
    }
    for (const bool works : {true, false}) {
        all.push_back(livesHereMessage(works, which));
        all.push_back(hiddenMessage(works, which));
        all.push_back(unknownMessage(works, which));
    }
    all.push_back(keyText(true, true, true, "l", which));
    all.push_back(keyText(false, false, true, "q", which));
    all.emplace_back(menuButton);
    all.push_back(appHelp({}, which));
    all.push_back(appVersionLine());
    all.push_back(unknownOption("--x"));
    for (const std::int32_t status : {0, -1, HotkeyStatus::noService, HotkeyStatus::declined, 10}) {
        all.push_back(hotkeyOutcome(status, which));
    }
    return all;
}

} // namespace owl::Copy
