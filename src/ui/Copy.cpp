#include "ui/Copy.h"

#include "base/Names.h"
#include "base/Paths.h"
#include "logic/Forecast.h"

#include <initializer_list>

namespace owl::Copy {

namespace {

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

const std::string& batteryFloor() {
    static const std::string made = number(Limits::batteryFloor);
    return made;
}

const std::string& offlineMinutes() {
    static const std::string made = number(static_cast<long long>(Limits::offlineFor / 60));
    return made;
}

} // namespace

const std::string& commandExample() {
    static const std::string made = join({Names::command, " on 4h"});
    return made;
}

std::string statusAwakeLeft(std::string_view left) {
    return join({"Awake with the lid closed (", left, " left)"});
}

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

std::string held(std::string_view subject, std::optional<std::string_view> left) {
    std::string out = join({"Held by ", subject});
    if (left) {
        out += join({" (", *left, " left)"});
    }
    return out;
}

std::string heldSubject(std::size_t holds, std::string_view onlyName) {
    if (holds == 1) {
        return std::string(onlyName);
    }
    return std::to_string(holds) + " sessions";
}

std::string alsoKeptAwakeBy(const std::vector<std::string>& programs) {
    std::string out = "Also kept awake by: ";
    for (std::size_t i = 0; i < programs.size(); ++i) {
        out += (i == 0 ? "" : ", ") + programs[i];
    }
    return out;
}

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

std::string reasonTimer(std::string_view time) {
    return join({"Timer ended at ", time});
}

std::string reasonHeat(std::string_view time) {
    return join({"Went to sleep: Mac too hot (", time, ")"});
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

std::string reason(TurnOffReason reason, std::string_view time) {
    switch (reason) {
    case TurnOffReason::timer:
        return reasonTimer(time);
    case TurnOffReason::heat:
        return reasonHeat(time);
    case TurnOffReason::battery:
        return reasonBattery(time);
    case TurnOffReason::unplugged:
        return reasonUnplugged(time);
    case TurnOffReason::offline:
        return reasonOffline(time);
    case TurnOffReason::sessions:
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

std::string livesHereMessage(bool hotkeyWorks) {
    return hotkeyWorks ? "Click it, or press ⌃⌥⌘L." : "Click it to open the menu.";
}

const std::string& isRunning() {
    static const std::string made = join({Names::display, " is running"});
    return made;
}

std::string hiddenMessage(bool hotkeyWorks) {
    if (hotkeyWorks) {
        return join(
            {"macOS is hiding its icon, usually because the menu bar is full. ", hotkey, " still works."});
    }
    return "macOS is hiding its icon. Quit another menu bar app to make room.";
}

const std::string& inMenuBar() {
    static const std::string made = join({Names::display, " is in your menu bar"});
    return made;
}

std::string unknownMessage(bool hotkeyWorks) {
    return join({"Don’t see it? The menu bar may be full. ",
                 hotkeyWorks ? "⌃⌥⌘L still works." : "Quit another menu bar app to make room."});
}

const std::string& installsWhenOff() {
    static const std::string made = join({"It installs once ", Names::display, " is off."});
    return made;
}

std::string stillAwake(std::string_view duration) {
    return join({"Awake ", duration, " with the lid closed. Still awake."});
}

std::string lidClosedReason(std::string_view duration, std::string_view reason) {
    return join({"Lid closed ", duration, ". ", reason, "."});
}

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

const std::string& setupIntro() {
    static const std::string made =
        join({"macOS asks for your password once. After that, ", Names::display,
              " keeps your Mac awake, and lets it sleep again, ",
              "without asking. Timers and low-battery sleep need this when the lid is closed."});
    return made;
}

const std::string& installCommandBox() {
    static const std::string made = join({"Install the `", Names::command, "` command for your agents"});
    return made;
}

const std::string& openAtLoginNeedsApplications() {
    static const std::string made = join({"Open at login (needs ", Names::display, " in Applications)"});
    return made;
}

const std::string& livesInMenuBar() {
    static const std::string made = join({Names::display, " lives in your menu bar."});
    return made;
}

const std::string& pressOrClick() {
    static const std::string made =
        join({"Press ", hotkey,
              " or click the moon. While the sun is up, closing the lid won’t put your Mac to sleep."});
    return made;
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

std::string updateTitle(std::string_view version) {
    return join({"Update ", Names::display, " to ", version, "?"});
}

std::string updateMessage(std::string_view version) {
    return join({"Your Applications folder has version ", version, ". That copy goes to the Trash."});
}

std::string moveFailed(std::string_view detail) {
    return join({"Couldn’t move it: ", detail, " You can drag it to Applications yourself."});
}

const std::string& uninstallTitle() {
    static const std::string made = join({"Uninstall ", Names::display, "?"});
    return made;
}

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

} // namespace owl::Copy
