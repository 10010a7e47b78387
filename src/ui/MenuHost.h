#pragma once

#include "logic/Forecast.h"
#include "logic/Hold.h"
#include "logic/Readings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace owl {

// What the menu shows of the app's state; read after every change of it, so cheap to make.
struct MenuState {
    std::optional<bool> awake; // absent: the sleep setting is not known
    std::optional<double> awakeUntil;
    std::optional<PickedTimer> picked;
    std::vector<Hold> holds; // the live holds, in order
    std::optional<Forecast> forecast;
    std::optional<std::string> reason;
    std::optional<std::string> awayLine;
    bool updatesRunning = false;
    bool autoUpdates = false;
    bool hotkeyRegistered = false;
    std::vector<std::string> blockers; // other programs that block sleep now, by name
    double now = 0;                    // wall clock, seconds since 1970
};

// One rule as the menu offers it.
struct RuleChoice {
    std::string id;
    std::string title;    // "While rsync runs"
    bool enabled = false; // ticked
    bool holding = false; // its hold keeps the machine awake now

    bool operator==(const RuleChoice&) const = default;
};

// The options and facts behind the menu's choices; read only when the menu opens or is dumped, so it
// may ask the system.
struct MenuChoices {
    bool batteryGuard = false;
    bool heatGuard = false;
    bool offlineGuard = false;
    bool unpluggedGuard = false;
    bool screenOffOnClose = false;
    bool keepScreenOn = false;
    bool hasBattery = false;          // the power sources report an internal battery
    bool hasLid = false;              // the lid can be read
    bool setupComplete = false;       // the password-free rule works and the installed command is current
    bool offerInstallCommand = false; // setup would only install the command
    std::vector<RuleChoice> rules;    // the stored rules, in order
};

// A stored option the menu flips.
enum class MenuChoice {
    batteryGuard,
    heatGuard,
    offlineGuard,
    unpluggedGuard,
    screenOffOnClose,
    keepScreenOn
};

// The owner of the app's state as the menu sees it: what it shows, and what its items do.
class MenuHost {
public:
    virtual ~MenuHost() = default;
    // The state to show now.
    virtual MenuState menuState() const = 0;
    // The choices and hardware facts to show now.
    virtual MenuChoices menuChoices() const = 0;
    // Stores choice; the menu asks for a poll afterwards.
    virtual void setChoice(MenuChoice choice, bool on) = 0;

    // Switches keeping awake on or off; via names who asked.
    virtual void toggle(std::string_view via) = 0;
    // Keeps awake for hours, or until turned off when absent.
    virtual void stayAwake(std::optional<int> hours, std::string_view via) = 0;
    // Requests a poll now.
    virtual void pollNow() = 0;
    // The menu is about to open: retry the hot key when needed, then poll.
    virtual void prepareMenu() = 0;
    // Shows the setup window.
    virtual void showSetup() = 0;
    // Checks for updates, or opens the update page.
    virtual void checkForUpdates() = 0;
    // Flips automatic update checks and refreshes the menu.
    virtual void toggleAutoUpdates() = 0;
    // Runs the uninstaller; quits when it removed the app.
    virtual void uninstall() = 0;
    // Restores normal sleep (the password prompt allowed), then terminates.
    virtual void quit() = 0;
    // The example command is on the pasteboard: say so.
    virtual void commandCopied() = 0;
    // Switches the rule id on or off, then polls.
    virtual void setRuleEnabled(const std::string& id, bool on) = 0;
    // Opens the window that adds, edits and removes rules.
    virtual void editRules() = 0;
};

} // namespace owl
