// Switching keeping-awake on and off: the guard pre-check, the command on the work queue and the
// outcome applied on the main thread.
#include "app/Controller.h"

#include "agent/AtomicWrite.h"
#include "agent/Checkpoints.h"
#include "agent/Events.h"
#include "agent/HoldsStore.h"
#include "app/SetupFlow.h"
#include "app/SleepSwitch.h"
#include "base/Names.h"
#include "base/Text.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "system/Log.h"
#include "system/Power.h"
#include "system/Prefs.h"
#include "system/WorkQueue.h"
#include "ui/Copy.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace owl {

namespace {

// Handed to beforeSleep as the limit for the before-sleep script.
constexpr double beforeSleepLimit = 60.0;

// Waits for the jobs' checkpoints, at most as long as for the before-sleep script; says who was late.
void waitForCheckpoints(const std::string& support) {
    // A steady clock, so setting the system time during the wait neither stretches nor cuts it.
    const auto clock = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    const double began = clock();
    log("checkpoints: waiting for " + std::to_string(Checkpoints::live(support).size()) +
        " before letting the machine sleep");
    const auto late = Checkpoints::waitFor(support, Checkpoints::longestWait, clock, [](double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    });
    for (const auto& job : late) {
        // The name is escaped so that control characters in it cannot break up the log line.
        log("checkpoints: " + escapedControls(job.name) + " (pid " + std::to_string(job.pid) +
            ") was not done after " + std::to_string(static_cast<int>(Checkpoints::longestWait)) +
            " s; going on");
    }
    if (late.empty()) {
        char waited[32];
        std::snprintf(waited, sizeof waited, "%.1f", clock() - began);
        log(std::string("checkpoints: all done after ") + waited + " s");
    }
}
constexpr double refusedSeconds = 5.0;
constexpr double promptedSeconds = 7.0;
// Inclusive, and only on battery power: 30 percent warns, 31 does not.
constexpr int batteryWarningAt = 30;

} // namespace

std::optional<int> Controller::forecastPercent() const {
    return forecast_ ? std::optional<int>(forecast_->percent) : std::nullopt;
}

Reading Controller::makeReading(double now) const {
    PreferencesStore& prefs = platform_.preferences;
    Reading reading;
    // An awake_ that is still unknown counts as not awake here.
    reading.awake = awake_ == true;
    reading.awakeUntil = awakeUntil_;
    reading.now = now;
    // Without a forecast the battery and temperature fields keep their defaults, so the guards
    // judge without them.
    if (forecast_) {
        reading.battery = BatteryReading{forecast_->onBattery, forecast_->percent};
        reading.batteryTemperature = forecast_->temperatureC;
    }
    reading.hotSince = hotSince_;
    reading.batteryGuard = Prefs::batteryGuard(prefs);
    reading.heatGuard = Prefs::heatGuard(prefs);
    reading.unpluggedGuard = Prefs::unpluggedGuard(prefs);
    reading.offlineGuard = Prefs::offlineGuard(prefs);
    reading.offlineSince = offlineSince_;
    return reading;
}

// Asks the same guardReason a running session would be judged by, before any command runs. True
// means a guard objects and the user has been told, so the caller must stop without setting busy_.
bool Controller::refusedByGuard(std::string_view via) {
    const std::optional<TurnOffReason> reason = guardReason(makeReading(platform_.clock.now()));
    if (!reason) {
        return false;
    }
    log(std::string(via) + ": not switching on, the " + std::string(owl::reasonText(*reason)) +
        " guard would turn it straight off");
    std::string body;
    switch (*reason) {
    case TurnOffReason::heat:
        body = Copy::refusedHeat;
        break;
    case TurnOffReason::battery:
        // With no forecast the floor itself stands in as the percentage shown.
        body = Copy::refusedBattery(forecastPercent().value_or(Limits::batteryFloor));
        break;
    case TurnOffReason::unplugged:
        body = Copy::refusedUnplugged;
        break;
    case TurnOffReason::offline:
        body = Copy::refusedOffline();
        break;
    default:
        body = Copy::offMessage;
        break;
    }
    hud_.show(Copy::refusedTitle, body, false, true, refusedSeconds);
    return true;
}

void Controller::toggle(std::string_view via) {
    if (!awake_ || busy_) {
        return;
    }
    if (!*awake_ && refusedByGuard(via)) {
        return;
    }
    // By hand: switched off, the rules that hold wait until their condition was false; switched on,
    // every rule may hold again.
    if (*awake_) {
        overruleRules();
    } else {
        forgiveRules();
    }
    busy_ = true;
    runSwitch(SwitchRequest{
        !*awake_, std::nullopt, forecastPercent(), std::string(via), std::nullopt, std::nullopt, {}, {}});
}

void Controller::stayAwake(std::optional<int> hours, std::string_view via) {
    if (busy_ || !awake_) {
        return;
    }
    const double now = platform_.clock.now();
    const std::optional<double> until = hours ? std::optional<double>(now + *hours * 3600.0) : std::nullopt;
    if (*awake_) {
        setTimer(until, hours);
        log(std::string(via) + ": timer " +
            (hours ? "set to " + std::to_string(*hours) + "h" : std::string("cleared, until turned off")));
        refreshMenu();
        writeStatus(now);
        return;
    }
    if (refusedByGuard(via)) {
        return;
    }
    forgiveRules();
    busy_ = true;
    runSwitch(SwitchRequest{true, std::nullopt, forecastPercent(), std::string(via), until, hours, {}, {}});
}

void Controller::runSwitch(const SwitchRequest& asked) {
    SwitchRequest request = asked;
    // The time of asking is stamped here, not when the switch completes; applySwitch uses it to
    // tell older markers and holds from newer ones.
    request.requestedAt = platform_.clock.now();
    // Kept so that terminate() can settle a switch whose completion has not yet been applied.
    inFlight_ = request;
    // The work queue may outlive this controller: the task holds only what lives longer.
    parts_.work.async([&sleep = parts_.sleep, &loop = platform_.loop, self = self_, request,
                       support = parts_.files.support] {
        std::optional<Lid> lid;
        // The lid matters only when turning off. For a turn-on it stays empty, and applySwitch
        // then leaves lid_ alone.
        if (!request.turnOn) {
            lid = sleep.readLid();
        }
        // Jobs that asked to checkpoint before the machine may sleep, as the event then says.
        const bool checkpoints = !request.event.empty() && !Checkpoints::live(support).empty();
        if (!request.event.empty()) {
            // Before the before-sleep script, so a job waiting on the events can checkpoint too.
            std::optional<std::string> error = makeFolders(support);
            if (!error) {
                error = Events::append(support + "/events.jsonl",
                                       checkpoints ? Events::withWait(request.event, Checkpoints::longestWait)
                                                   : request.event);
            }
            // A failed write to the events file is only logged; it must not hold up the switch.
            if (error) {
                log("events: couldn't write " + support + "/events.jsonl: " + *error);
            }
        }
        // A reason marks a turn-off the app decided on itself; toggle and stayAwake send none, so
        // a switch by hand skips the script. A lid that could not be read is passed on as open.
        if (request.reason) {
            sleep.beforeSleep(owl::reasonText(*request.reason), request.battery, lid && lid->closed,
                              beforeSleepLimit);
        }
        if (checkpoints) {
            waitForCheckpoints(support);
        }
        // Comes after the event, the script and the checkpoints, because once the flag is off the
        // machine may sleep at any moment.
        const QuietSwitch result = sleep.pmsetWithSudo(request.turnOn, request.via);
        loop.post([self, request, lid, result] {
            if (Controller* controller = *self) {
                controller->finishSwitch(request, lid, result);
            }
        });
    });
}

void Controller::finishSwitch(const SwitchRequest& request, std::optional<Lid> lid, QuietSwitch result) {
    inFlight_.reset();
    if (result == QuietSwitch::done) {
        busy_ = false;
        applySwitch(request, lid, false);
        return;
    }
    removeHoldFiles(request.ended);
    if (result == QuietSwitch::impossible || result == QuietSwitch::failed) {
        // No prompt can help: without a login manager root's holder cannot start either, and root's
        // switch never ends the session's own holder. The state stays, said so; the next switch or
        // poll tries again.
        const bool noLogin = result == QuietSwitch::impossible;
        log(request.via + (noLogin ? ": no login manager answers, so nothing here can keep the computer awake"
                                   : ": the session's own inhibitor would not end, so it stays awake"));
        busy_ = false;
        autoOffFailed_ = autoOffFailed_ || request.reason.has_value();
        if (noLogin) {
            hud_.show(Copy::noLoginManagerTitle, Copy::noLoginManagerMessage, true, true, promptedSeconds);
        } else {
            hud_.show(Copy::stillAwakeTitle, Copy::ownEndFailed, true, true, promptedSeconds);
        }
        requestPoll();
        return;
    }
    if (request.reason && lid && lid->closed) {
        // Nobody can answer a prompt with the lid shut.
        log(request.via +
            ": no rule and the lid is shut, so no password prompt: it stays awake until the lid opens");
        busy_ = false;
        autoOffFailed_ = true;
        requestPoll();
        return;
    }
    if (request.via == "rule") {
        // A rule acts by itself: a password prompt nobody asked for is never opened for it. Its hold
        // goes with the next poll, and the rule waits until its condition was false.
        log("rule: switching on would need the password prompt, which a rule never opens; nothing changed");
        busy_ = false;
        hud_.show(Copy::refusedTitle, Copy::ruleNeedsPassword, false, true, promptedSeconds);
        requestPoll();
        return;
    }
    const std::optional<AdminError> failure = parts_.sleep.pmsetAsAdmin(request.turnOn, request.via);
    busy_ = false;
    if (failure) {
        autoOffFailed_ = autoOffFailed_ || request.reason.has_value();
        if (SetupFlow* setup = parts_.upkeep.setup;
            !request.reason && request.turnOn && setup && !setup->setupComplete()) {
            // Not only a log line: say why, and open the way out.
            log(request.via + ": nothing lets this session keep the computer awake yet, opening setup");
            hud_.show(Copy::refusedTitle, Copy::switchNeedsSetup, true, true, promptedSeconds);
            showSetup();
        } else if (failure->number != adminPromptCancelled) {
            // Whoever dismissed the prompt knows; any other end of it is said, with its reason.
            hud_.show(request.turnOn ? Copy::refusedTitle : Copy::stillAwakeTitle,
                      Copy::adminSwitchFailed(failure->number == adminPromptUnavailable
                                                  ? std::string(Copy::noPromptReason)
                                                  : failure->message),
                      awake_ == true, true, promptedSeconds);
        }
        requestPoll();
        return;
    }
    applySwitch(request, lid, true);
}

void Controller::applySwitch(const SwitchRequest& request, const std::optional<Lid>& lid, bool prompted) {
    const bool on = request.turnOn;
    log(request.via + ": disablesleep -> " + (on ? "1" : "0"));
    awake_ = on;
    keepActivity(on);
    if (lid) {
        lid_ = lid;
    }
    if (on) {
        setTimer(request.until, request.hours);
    } else {
        setTimer(std::nullopt, std::nullopt);
    }
    const double now = platform_.clock.now();
    PreferencesStore& prefs = platform_.preferences;
    switchedOnHere_ = on;
    switchedOnForUser_ = on && request.marker == "app";
    bool saved = true;
    if (on) {
        saved = Prefs::setEnabledMarker(prefs, EnabledMarker{now, request.marker});
    } else {
        // A command that switched on and wrote its marker and hold after this turn-off was asked for
        // keeps them: they are its own, and its switch came last. (Whole seconds: the command's are.)
        const double cutoff = std::floor(request.requestedAt);
        const auto marker = Prefs::enabledMarker(prefs);
        if (!(marker && marker->via == std::optional<std::string>("cli") && marker->at >= cutoff)) {
            Prefs::clearEnabledMarker(prefs);
        }
        clearHolds(request.via, cutoff);
        if (!Holds::readAll(parts_.files.holds).empty()) {
            heldDuringTurnOff_ = cutoff;
        }
    }
    autoOffFailed_ = false;
    reason_.reset();
    fileReason_.reset();
    if (request.reason) {
        const std::string time = platform_.localTime.shortTime(platform_.clock.now());
        reason_ = Copy::reason(*request.reason, time);
        fileReason_ = Copy::reasonForFiles(*request.reason, time);
    }
    awayLine_.reset();

    if (!saved) {
        // Quit still restores it (remembered here), but after a crash the next launch would not.
        hud_.show(Copy::notSavedTitle, Copy::notSavedMessage, true, true, promptedSeconds);
    } else if (on && prompted) {
        hud_.show(Copy::onTitle, Copy::needsSetup, true, true, promptedSeconds);
    } else if (request.reason && lid && lid->closed) {
        // Nobody is looking.
    } else if (on) {
        std::optional<std::string> warning;
        if (const auto battery = Power::battery(platform_.power);
            battery && battery->onBattery && battery->percent <= batteryWarningAt) {
            warning = Prefs::batteryGuard(prefs) ? Copy::batteryWillSleep(battery->percent)
                                                 : Copy::batteryWontSleep(battery->percent);
        }
        hud_.switched(true, warning);
    } else {
        // A turn-off of its own says why (the timer, a guard, the sessions' end); one by hand needs not.
        hud_.switched(false,
                      reason_ ? std::optional<std::string>(Copy::shownReason(*reason_)) : std::nullopt);
    }

    keepScreen();
    refreshMenu();
    writeStatus(now);
    if (heldDuringTurnOff_) {
        requestPoll(); // the command's switch may have come before this one ended its holder
    } else if (!on && lidShutAndSleeps(lid)) {
        parts_.sleep.sleepNow(request.via);
    }
}

void Controller::keepActivity(bool on) {
    // Beginning needs no token and ending needs one, so repeated calls with the same value do
    // nothing and each begin is matched by one end.
    if (on && !activity_) {
        activity_ = parts_.activity.begin(Copy::keepingAwake);
    } else if (!on && activity_) {
        parts_.activity.end(*activity_);
        activity_.reset();
    }
}

void Controller::setTimer(std::optional<double> until, std::optional<int> hours) {
    PreferencesStore& prefs = platform_.preferences;
    // Saved and in-memory end times change together; the saved one is what startRestore reads at
    // the next launch.
    Prefs::setAwakeUntil(prefs, until);
    awakeUntil_ = until;
    // The picked length is remembered only with both values, so a timer given as an end time alone
    // leaves it empty.
    picked_ = hours && until ? std::optional<PickedTimer>(PickedTimer{*hours, *until}) : std::nullopt;
}

void Controller::clearHolds(std::string_view via, std::optional<double> writtenBefore) {
    // Without a cutoff every hold file goes. With one, only strictly older holds do: for a cutoff
    // of 1000, 999 is removed and 1000 stays.
    if (!writtenBefore) {
        Holds::removeAll(parts_.files.holds);
    } else {
        for (const Hold& hold : Holds::readAll(parts_.files.holds)) {
            if (hold.since < *writtenBefore) {
                Holds::remove(hold, parts_.files.holds);
            }
        }
    }
    if (!holds_.empty()) {
        log("holds cleared: " + std::string(via));
    }
    // The list in memory is emptied even when newer files were kept, which is why applySwitch
    // reads the files again afterwards.
    holds_.clear();
}

} // namespace owl
