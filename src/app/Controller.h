#pragma once

#include "agent/HoldsStore.h"
#include "app/AwayTracker.h"
#include "base/Paths.h"
#include "logic/Forecast.h"
#include "logic/Hold.h"
#include "logic/Lid.h"
#include "logic/Readings.h"
#include "logic/Rules.h"
#include "platform/Activity.h"
#include "platform/Inhibitors.h"
#include "platform/Loop.h"
#include "platform/Platform.h"
#include "system/SleepControl.h"
#include "ui/Hotkey.h"
#include "ui/Hud.h"
#include "ui/MenuHost.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace owl {

class AboutPanel;
class UrlOpener;
class LoginSwitch;
class MenuBar;
class NetworkWatch;
class Pasteboard;
class SetupFlow;
class SleepSwitch;
class StatusItem;
class UpdateAdapter;
class WorkQueue;
class Inhibitors;
class ScreenKeeper;
class RulesEditor;
struct StatusFacts;

// Where the controller keeps and finds the agent's files.
struct ControllerFiles {
    std::string support = Paths::support();
    std::string holds = Paths::holds();
    std::string status = Paths::status();
};

// The presentation of the menu bar; without a status item the app runs without one.
struct MenuParts {
    StatusItem* statusItem = nullptr;
    Pasteboard* pasteboard = nullptr;
    AboutPanel* about = nullptr;
    LoginSwitch* login = nullptr;
    // The rules window; none: the menu's "Edit rules…" says to use the command.
    RulesEditor* rules = nullptr;
};

// The upkeep pieces the controller hands work to; each may be missing, and the controller then says so.
struct UpkeepParts {
    SetupFlow* setup = nullptr;
    // Creates the update adapter with the relaunch query; null when there is no update framework.
    std::function<std::unique_ptr<UpdateAdapter>(std::function<bool()> canRelaunch)> makeUpdater;
    // The launch-time offer to update the copy in the applications folder; true when it made one.
    std::function<bool()> offerUpdateAtLaunch;
    // Runs the uninstaller; true when it removed the app.
    std::function<bool()> uninstall;
    // This copy belongs to the system's package manager, which updates it.
    bool packaged = false;
    // Where an installed command may be (the root-owned, the user's, the package's); the menu offers
    // its example while one is there. Empty: the root-owned and the user's places.
    std::vector<std::string> commandPaths;
};

// Everything the controller works with; it keeps references only.
struct ControllerParts {
    Platform& platform;
    SleepSwitch& sleep;
    WorkQueue& work;
    Activity& activity;
    UrlOpener& browser;
    ControllerFiles files;
    MenuParts menu;
    UpkeepParts upkeep;
    std::vector<std::string> arguments;
    // The system's inhibitor list, read on the full poll; none: the status says it is unknown.
    Inhibitors* inhibitors = nullptr;
    // Keeps the screen on while awake when asked to; none: the choice has no effect.
    ScreenKeeper* screen = nullptr;
    // Whether the Wi-Fi router is a phone's hotspot, read on the full poll (work queue); empty: the
    // router query tool is asked.
    std::function<std::optional<bool>()> readHotspot = nullptr;
    // Where a poll gathers its readings; none: the work queue. A process with no window to keep
    // responsive gathers them on its own thread, sparing two thread wake-ups every poll.
    WorkQueue* reads = nullptr;
    // The user's processes and the session's media players, read on a poll only when a rule needs
    // them; none: such rules hold nothing.
    ProcessList* processes = nullptr;
    MediaPlayers* players = nullptr;
};

// The one owner of the app's state: switching, the poll and its guards, launch restoration and quit,
// away tracking and the launch wiring. Main thread only; blocking work goes to the work queue.
class Controller final : public MenuHost {
public:
    explicit Controller(ControllerParts parts);
    ~Controller() override;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Application delegate.
    void applicationDidFinishLaunching();
    bool applicationShouldHandleReopen();
    void applicationWillTerminate();

    // Switching.
    void toggle(std::string_view via) override;
    void stayAwake(std::optional<int> hours, std::string_view via) override;
    Reading makeReading(double now) const;

    // The poll.
    void pollNow() override;
    // Written on the work queue; inline while a switch holds that queue (a before-sleep script may
    // take minutes), so readers still see it renewed once a minute.
    void writeStatus(double now, bool inlineWrite = false);

    // Launch, menu and upkeep hooks.
    void revealIcon(double delay);
    bool mayRelaunch() const;
    void prepareMenu() override;
    void checkForUpdates() override;
    void toggleAutoUpdates() override;
    void showSetup() override;
    void uninstall() override;
    void quit() override;
    void restoreSleep(bool promptAllowed);
    // SIGUSR2: prepares the menu and logs it as text.
    void diagnostics();
    // Ends the process through the normal quit path (SIGTERM, SIGINT, Quit, uninstall).
    void terminate();

    // MenuHost.
    MenuState menuState() const override;
    MenuChoices menuChoices() const override;
    void setChoice(MenuChoice choice, bool on) override;
    void commandCopied() override;
    void setRuleEnabled(const std::string& id, bool on) override;
    void editRules() override;

    // State, for the menu and tests.
    std::optional<bool> awake() const { return awake_; }
    std::optional<double> awakeUntil() const { return awakeUntil_; }
    std::optional<PickedTimer> picked() const { return picked_; }
    const std::optional<std::string>& reason() const { return reason_; }
    const std::optional<std::string>& awayLine() const { return awayLine_; }
    const std::vector<Hold>& holds() const { return holds_; }
    const std::optional<std::vector<Inhibitor>>& blockers() const { return blockers_; }
    bool busy() const { return busy_; }
    bool autoOffFailed() const { return autoOffFailed_; }
    std::optional<double> hotSince() const { return hotSince_; }
    std::optional<double> offlineSince() const { return offlineSince_; }
    std::optional<bool> online() const { return online_; }
    int polls() const { return polls_; }
    bool activityHeld() const { return activity_.has_value(); }
    MenuBar* menuBar() const { return menuBar_.get(); }
    HUD& hud() { return hud_; }

private:
    // What a switch asks the work queue to do.
    struct SwitchRequest {
        bool turnOn = false;
        std::optional<TurnOffReason> reason;
        std::optional<int> battery;
        std::string via;
        std::optional<double> until;
        std::optional<int> hours;
        // Holds this turn-off ends; their files go only once it has succeeded, so a crash before
        // leaves the next launch the same decision to make.
        std::vector<Hold> ended;
        // The events file's line, written before the before-sleep script; empty for the user's own.
        std::string event;
        // When the switch was asked for (wall clock): what a command writes after it is not its to clear.
        double requestedAt = 0;
        // Who a switch-on is recorded for: the app, or a command whose hold it switches on again.
        std::string marker = "app";
    };
    // What a poll gathered on the work queue.
    struct PollInputs {
        std::optional<bool> sleepDisabled;
        std::optional<Lid> lid;
        bool externalDisplay = false;
        std::optional<Forecast> forecast;
        int thermalState = 0;
        std::vector<Hold> holdFiles;
        bool full = false;
        std::optional<bool> hotspot;
        std::optional<std::vector<Inhibitor>> inhibitors; // full polls only
        // Only where an enabled rule needs them.
        std::shared_ptr<const std::vector<ProcessSeen>> processes;
        std::optional<std::vector<PlayerSeen>> players;
        RuleNeeds gathered;
    };

    // Switching.
    bool refusedByGuard(std::string_view via);
    void runSwitch(const SwitchRequest& request);
    void finishSwitch(const SwitchRequest& request, std::optional<Lid> lid, QuietSwitch result);
    void applySwitch(const SwitchRequest& request, const std::optional<Lid>& lid, bool prompted);
    void setTimer(std::optional<double> until, std::optional<int> hours);
    // Removes the hold files, or only those begun before writtenBefore, and forgets the holds.
    void clearHolds(std::string_view via, std::optional<double> writtenBefore = std::nullopt);
    void keepActivity(bool on);
    std::optional<int> forecastPercent() const;

    // The poll.
    void requestPoll();
    PollInputs gatherPoll(bool full);
    void applyPoll(PollInputs inputs);
    void autoTurnOff(TurnOffReason reason, const Reading& reading, std::vector<Hold> ended);
    void removeHoldFiles(const std::vector<Hold>& holds);
    // Starts or stops keeping the screen on as the choice and the live holds ask.
    void keepScreen();
    // The rules' step of a poll: their holds written, released or taken up again; true when it began
    // a switch on for them. A hold written anew leaves ended, whose files go after this step.
    bool applyRules(double now, const PollInputs& inputs, std::vector<Hold>& ended);
    // The stored rules, parsed again only when their text changed; what was refused is logged once.
    const std::vector<Rule>& currentRules();
    // Keeping awake ended by a guard, the timer or the user: the rules that held wait.
    void overruleRules();
    // Switched on by hand: every rule may hold again.
    void forgiveRules();
    StatusFacts statusFacts(double now) const;
    void writeFinalStatus();

    // Launch and quit.
    void startRestore();
    void settleInFlightSwitch();
    void finishRestore(bool restored, bool leftOver);
    std::string startedLine(int hotkeyStatus, const std::optional<Forecast>& forecast) const;
    void reveal();
    // Says once that the desktop has no tray, and what to do; true when it did now.
    bool sayNoTrayOnce();
    void firstRunDecision();
    void updateWaiting();
    std::optional<std::string> trackAway(std::optional<bool> lidClosed, bool sleepDisabled);
    void refreshMenu();
    bool hasArgument(std::string_view argument) const;

    ControllerParts parts_;
    Platform& platform_;

    std::optional<bool> awake_;
    std::optional<double> awakeUntil_;
    std::optional<PickedTimer> picked_;
    std::optional<std::string> reason_;
    std::optional<std::string> fileReason_; // the same in English, for the status file
    std::optional<std::string> awayLine_;
    std::optional<Lid> lid_;
    std::optional<Forecast> forecast_;
    bool externalDisplay_ = false;
    std::vector<Hold> holds_;
    std::optional<bool> online_;
    std::optional<bool> hotspot_;
    std::optional<std::vector<Inhibitor>> blockers_; // other programs' inhibitors
    bool screenWanted_ = false;
    bool busy_ = false;
    bool autoOffFailed_ = false;
    // A turn-off that kept holds a command wrote while it ran (since this wall time): the next poll
    // switches on again for them if the turn-off undid the command's switch.
    std::optional<double> heldDuringTurnOff_;
    std::optional<double> hotSince_;
    std::optional<double> offlineSince_;
    bool statusFailed_ = false;
    // This run switched sleep off: quit restores it even when the marker could not be saved.
    bool switchedOnHere_ = false;
    // ...and for the user (the menu, the hot key, a signal), not for a command's or a rule's hold: the
    // end of the holds a command added meanwhile does not end it.
    bool switchedOnForUser_ = false;
    bool saidNoTray_ = false;
    // A poll is queued and has not begun gathering; more requests until then join it.
    std::shared_ptr<std::atomic<bool>> pollWaiting_ = std::make_shared<std::atomic<bool>>(false);
    // Used only where a poll gathers its readings.
    std::shared_ptr<HoldFolderReader> holdReader_;
    // The rules as last read, and what each remembers between polls.
    std::optional<std::string> rulesText_;
    std::vector<Rule> rules_;
    std::map<std::string, RuleMemory> ruleMemory_;
    int thermal_ = 0; // as of the last poll
    // The status last written without its "at", and when: an unchanged one is written again only
    // after statusRefresh.
    std::optional<nlohmann::json> writtenStatus_;
    double writtenStatusAt_ = 0;
    bool statusWanted_ = false; // the next poll writes the status even when unchanged
    // A hold file was seen since the setting was last read as off: the command's sessions can end,
    // even when the poll that removed the last hold could not judge it (state unknown, a failed
    // auto-off).
    bool holdsSeen_ = false;
    int polls_ = 0;
    bool uninstalled_ = false;
    bool terminating_ = false;
    // The switch handed to the work queue and not yet applied.
    std::optional<SwitchRequest> inFlight_;
    std::optional<Activity::Token> activity_;
    std::unique_ptr<UpdateAdapter> updates_;
    bool updatesRunning_ = false;
    bool autoUpdates_ = false;
    AwayTracker away_;
    HUD hud_;
    Hotkey hotkey_;
    std::unique_ptr<MenuBar> menuBar_;
    std::unique_ptr<NetworkWatch> network_;
    std::optional<Loop::TimerId> pollTimer_;
    // Answers callbacks that may outlive the controller (the updater's relaunch query).
    std::shared_ptr<Controller*> self_;
};

} // namespace owl
