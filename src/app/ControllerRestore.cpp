// Putting normal sleep back: a setting left on by an earlier run at launch, and at every quit.
#include "app/Controller.h"

#include "agent/HoldsStore.h"
#include "agent/Status.h"
#include "app/SleepSwitch.h"
#include "app/UpdateAdapter.h"
#include "base/Names.h"
#include "platform/Clock.h"
#include "platform/ScreenKeeper.h"
#include "system/Log.h"
#include "system/Power.h"
#include "system/Prefs.h"
#include "system/WorkQueue.h"

namespace owl {

// Puts normal sleep back where this app left it off, at launch and at quit, and keeps the marker,
// the timer and the holds in step with the result. At launch the check and the quiet switch run on
// the work queue and finishRestore records the outcome on the main loop. Quitting goes through
// terminate, which first settles a switch still in flight, then restores sleep, writes the final
// status and stops the loop; that order matters, because the restoration relies on the marker the
// settling may write.
void Controller::startRestore() {
    // Held until finishRestore, so no poll is judged while the leftover setting is being looked
    // at.
    busy_ = true;
    parts_.work.async([&sleep = parts_.sleep, &prefs = platform_.preferences, &clock = platform_.clock,
                       &power = platform_.power, &loop = platform_.loop, self = self_] {
        const std::optional<bool> sleepDisabled = sleep.readSleepDisabled();
        const std::optional<EnabledMarker> marker = Prefs::enabledMarker(prefs);
        const std::optional<double> until = Prefs::awakeUntil(prefs);
        const bool leftOver = leftOnAtLaunch(sleepDisabled, marker, until, clock.now(), bootTime(power));
        // The switch is tried only for a leftover. Leftover but not restored therefore means the
        // quiet switch did not succeed, which finishRestore logs.
        const bool restored = leftOver && sleep.pmsetWithSudo(false, "launch") == QuietSwitch::done;
        loop.post([self, restored, leftOver] {
            if (Controller* controller = *self) {
                controller->finishRestore(restored, leftOver);
            }
        });
    });
}

// The marker, timer and holds are cleared only after a successful restoration; otherwise they
// stay.
void Controller::finishRestore(bool restored, bool leftOver) {
    PreferencesStore& prefs = platform_.preferences;
    if (restored) {
        log("Restored normal sleep left on from a previous session");
        Prefs::clearEnabledMarker(prefs);
        setTimer(std::nullopt, std::nullopt);
        Holds::removeAll(parts_.files.holds);
    } else if (leftOver) {
        log("launch: sleep was left on from a previous session, and sudo wants a password to restore it");
    }
    // Must come before the poll is applied, or applyPoll would drop it.
    busy_ = false;
    requestPoll();
}

void Controller::restoreSleep(bool promptAllowed) {
    // An unknown reading ends here too: only a setting known to be on is changed.
    if (parts_.sleep.readSleepDisabled() != true) {
        return;
    }
    PreferencesStore& prefs = platform_.preferences;
    // Either sign makes it ours, the stored marker or this run's own flag. With neither, the
    // setting belongs to someone else and stays.
    if (!Prefs::enabledMarker(prefs) && !switchedOnHere_) {
        log("quit: disablesleep stays 1, it was set outside " + std::string(Names::display));
        return;
    }
    const QuietSwitch quiet = parts_.sleep.pmsetWithSudo(false, "quit");
    bool restored = quiet == QuietSwitch::done;
    // The administrator prompt helps only where a password was the obstacle; the other failures go
    // straight to the log. An empty result from it means success.
    if (quiet == QuietSwitch::needsPassword && promptAllowed) {
        restored = !parts_.sleep.pmsetAsAdmin(false, "quit");
    }
    if (!restored) {
        log(quiet == QuietSwitch::failed
                ? "quit: lid sleep stays off, the session's own inhibitor would not end"
            : quiet == QuietSwitch::impossible ? "quit: lid sleep stays off, no login manager answers"
                                               : "quit: lid sleep stays off, sudo wants a password");
        // The marker and the timer are kept, so the next launch still has them to judge the
        // leftover by.
        return;
    }
    log("quit: disablesleep -> 0, normal sleep is back");
    awake_ = false;
    switchedOnHere_ = false;
    switchedOnForUser_ = false;
    Prefs::setAwakeUntil(prefs, std::nullopt);
    Prefs::clearEnabledMarker(prefs);
}

// Tries with a prompt allowed first. If that works, the restoration inside terminate reads sleep
// as normal and returns at once; if not, it tries once more without a prompt.
void Controller::quit() {
    restoreSleep(true);
    terminate();
}

// Runs once, however often it is called.
void Controller::terminate() {
    if (terminating_) {
        return;
    }
    terminating_ = true;
    settleInFlightSwitch();
    applicationWillTerminate();
    platform_.loop.quit(0);
}

// A switch still on the work queue would otherwise run after the restoration with its completion never
// applied: a turn-on would leave sleep off with no marker, which no later launch or quit would undo,
// and a turn-off would leave the timer, the marker and the holds for the next launch to misread. Let
// it run, and record what it did.
void Controller::settleInFlightSwitch() {
    if (!inFlight_) {
        return;
    }
    parts_.work.drain();
    PreferencesStore& prefs = platform_.preferences;
    // The setting is read back instead of assumed: a switch that failed matches neither branch,
    // and nothing is recorded for it.
    if (inFlight_ && inFlight_->turnOn && parts_.sleep.readSleepDisabled() == true) {
        switchedOnHere_ = true;
        switchedOnForUser_ = inFlight_->marker == "app";
        Prefs::setEnabledMarker(prefs, EnabledMarker{platform_.clock.now(), inFlight_->marker});
    } else if (inFlight_ && !inFlight_->turnOn && parts_.sleep.readSleepDisabled() == false) {
        log(inFlight_->via + ": disablesleep -> 0");
        awake_ = false;
        switchedOnHere_ = false;
        switchedOnForUser_ = false;
        Prefs::setAwakeUntil(prefs, std::nullopt);
        Prefs::clearEnabledMarker(prefs);
        Holds::removeAll(parts_.files.holds);
        holds_.clear();
    }
    inFlight_.reset();
}

// When relaunching for an update with the command's marker set, it leaves early, so keeping awake
// and the last status document stay as they are.
void Controller::applicationWillTerminate() {
    if (updates_ && updates_->relaunching()) {
        const auto marker = Prefs::enabledMarker(platform_.preferences);
        if (marker && marker->via == "cli") {
            log("quit for an update: the command's flag stays");
            return;
        }
    }
    if (parts_.screen != nullptr && screenWanted_) {
        screenWanted_ = false;
        parts_.screen->keepOn(false);
    }
    // After an uninstall, sleep and the status file are both left alone.
    if (!uninstalled_) {
        restoreSleep(false);
        writeFinalStatus();
    }
    log("quit");
}

void Controller::uninstall() {
    if (!parts_.upkeep.uninstall) {
        log("uninstall: the uninstaller is not part of this build");
        return;
    }
    if (parts_.upkeep.uninstall()) {
        // Set before terminate, which reads it by way of applicationWillTerminate. If the
        // uninstaller reports false, the app keeps running.
        uninstalled_ = true;
        terminate();
    }
}

} // namespace owl
