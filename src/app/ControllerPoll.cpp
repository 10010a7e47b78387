// The poll: gathered on the work queue, applied on the main thread, where the guards, the timer and
// the end of the command's sessions may end keeping-awake.
#include "app/Controller.h"

#include "agent/Events.h"
#include "agent/HoldsStore.h"
#include "agent/Status.h"
#include "app/SleepSwitch.h"
#include "app/UpdateAdapter.h"
#include "base/Names.h"
#include "base/ShellQuote.h"
#include "base/Text.h"
#include "logic/Holds.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "platform/ScreenKeeper.h"
#include "system/Hotspot.h"
#include "system/Log.h"
#include "system/Power.h"
#include "system/Prefs.h"
#include "system/ToolTable.h"
#include "system/WorkQueue.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <utility>

namespace owl {

// Gathers facts about sleep, lid, power, holds and rules on a queue, then applies them on the main
// thread, where Controller's state lives. pollNow and requestPoll queue a gathering, which posts a
// PollInputs to applyPoll. That method updates the members, settles holds, lets the rules act,
// then the guards, the timer and the end of sessions, and finishes with the screen, the menu and
// the status document. busy_ marks a switch in progress: applyPoll then drops what it was given
// apart from the hotspot and blockers, and pollNow only writes the status, directly on the calling
// thread.
void Controller::pollNow() {
    if (busy_) {
        writeStatus(platform_.clock.now(), true);
        return;
    }
    requestPoll();
}

void Controller::requestPoll() {
    // A burst of requests (the command's notifications, say) needs one fresh gathering, not one each:
    // a queue of them would delay every switch behind it.
    if (pollWaiting_->exchange(true)) {
        return;
    }
    ++polls_;
    // Polls 1, 7, 13 and so on are full, so the very first one already reads the hotspot and the
    // inhibitors; the five between leave those values as they were.
    const bool full = polls_ % 6 == 1;
    (parts_.reads != nullptr ? *parts_.reads : parts_.work)
        .async([&sleep = parts_.sleep, &power = platform_.power, &tools = platform_.tools,
                &loop = platform_.loop, holds = holdReader_, self = self_, full, waiting = pollWaiting_,
                inhibitors = parts_.inhibitors, readHotspot = parts_.readHotspot,
                wall = platform_.clock.now(), uptime = platform_.clock.uptime(), needs = needsOf(rules_),
                processes = parts_.processes, players = parts_.players] {
            // Cleared before the first read, not after the last: a request arriving while this
            // gathering runs may concern something already read, so it must be able to queue
            // another.
            waiting->store(false);
            PollInputs inputs;
            inputs.sleepDisabled = sleep.readSleepDisabled();
            inputs.lid = sleep.readLid();
            inputs.externalDisplay = externalDisplayOn(power);
            inputs.forecast = Power::forecast(power);
            inputs.thermalState = thermalState(power);
            inputs.holdFiles = holds->read(wall, uptime);
            inputs.full = full;
            // Only what an enabled rule looks at: no rule, no scan.
            inputs.gathered = needs;
            if (needs.processes && processes) {
                inputs.processes = processes->ownProcesses();
            }
            if (needs.players && players) {
                inputs.players = players->players();
            }
            if (full) {
                inputs.hotspot = readHotspot ? readHotspot() : hotspotActive(tools);
                if (inhibitors) {
                    inputs.inhibitors = inhibitors->list();
                }
            }
            loop.post([self, inputs = std::move(inputs)]() mutable {
                // The post can run after the controller has gone; the shared pointer then holds
                // null and the inputs are dropped.
                if (Controller* controller = *self) {
                    controller->applyPoll(std::move(inputs));
                }
            });
        });
}

void Controller::applyPoll(PollInputs inputs) {
    // A partial poll carries neither value, so it must not overwrite them. On a full poll without
    // a list blockers_ stays unset, which is distinct from a list that came back empty.
    if (inputs.full) {
        hotspot_ = inputs.hotspot;
        blockers_.reset();
        if (inputs.inhibitors) {
            // Others only: every holder of ours goes by the app's name.
            blockers_.emplace();
            std::copy_if(inputs.inhibitors->begin(), inputs.inhibitors->end(), std::back_inserter(*blockers_),
                         [](const Inhibitor& one) { return one.who != Names::display; });
        }
    }
    if (busy_) {
        return; // gathered before a switch began
    }
    // Taken once, and only past the busy_ check: a poll dropped there leaves the moment in place
    // for the next one that is applied.
    const std::optional<double> heldDuringTurnOff = std::exchange(heldDuringTurnOff_, std::nullopt);
    const double now = platform_.clock.now();
    PreferencesStore& prefs = platform_.preferences;
    // One look at the preferences answers all of this poll's reads.
    const SettledReads settled(prefs);
    const std::optional<bool> reading = inputs.sleepDisabled;

    bool turnedOffOutside = false;
    // Compares with the last applied reading, so awake_ must still hold the old value here. A
    // first reading after an unknown one counts as a change too.
    if (reading && (!awake_ || *awake_ != *reading)) {
        log(std::string("state: ") + (*reading ? "on" : "off"));
        autoOffFailed_ = false;
        if (*reading) {
            reason_.reset();
            fileReason_.reset();
        }
        // Only a known on followed by a known off counts. From unknown to off is logged as a
        // change, but says nothing about who turned it off, so the holds are not cleared for it.
        turnedOffOutside = awake_ == true && !*reading;
    } else if (awake_ && !reading) {
        log("state: unknown, couldn't read pmset");
        autoOffFailed_ = false;
    }

    // Needs the previous lid_ beside the new one, so it has to come before lid_ is replaced below.
    // The display is turned off on the work queue, not on the main thread.
    if (reading == true && Prefs::screenOffOnClose(prefs) && lidJustClosed(lid_, inputs.lid)) {
        if (darkenOnClose(lid_, inputs.lid, inputs.externalDisplay)) {
            parts_.work.async([&sleep = parts_.sleep] { sleep.displayOff(); });
        } else {
            log("lid closed: an external display is on, its screen stays on");
        }
    }

    // The lid has opened, so a prompt can be answered again.
    if (autoOffFailed_ && lid_ && lid_->closed && inputs.lid && !inputs.lid->closed) {
        autoOffFailed_ = false;
    }

    // The comparisons with the previous poll are done; from here on the members hold this poll's
    // values, which keepScreen, applyRules and statusFacts read.
    awake_ = reading;
    lid_ = inputs.lid;
    externalDisplay_ = inputs.externalDisplay;
    forecast_ = inputs.forecast;
    awakeUntil_ = Prefs::awakeUntil(prefs);

    thermal_ = inputs.thermalState;
    hotSince_ = nextHotSince(hotSince_, thermal_, now);
    offlineSince_ = nextOfflineSince(offlineSince_, online_, now);

    const HoldSplit split = splitHolds(inputs.holdFiles, now, Holds::isAlive);
    std::vector<Hold> ended;
    for (const EndedHold& one : split.ended) {
        log("hold released: " + escapedControls(one.hold.name) + ", " + one.reason);
        ended.push_back(one.hold);
    }
    holds_ = split.alive;
    // Remembers whether any hold was there since keeping awake was last read as off. It looks at
    // all the files read, not only the living holds, so one that began and ended between two polls
    // still counts when sessionsEnded asks. An unknown reading does not reset it.
    if (reading == false) {
        holdsSeen_ = false;
    } else if (!inputs.holdFiles.empty()) {
        holdsSeen_ = true;
    }
    // While a turn-off may follow, the ended holds' files stay until it has succeeded.
    const bool judging = reading == true && !autoOffFailed_;
    // No turn-off will be tried from this poll, so nothing has to wait for its success and the
    // files can go now.
    if (!judging) {
        removeHoldFiles(ended);
    }

    keepActivity(reading == true);

    const std::optional<bool> lidClosed = lid_ ? std::optional<bool>(lid_->closed) : std::nullopt;
    // An empty result leaves the last line standing, so awayLine_ changes only when there is a new
    // one to show.
    if (auto line = trackAway(lidClosed, reading == true)) {
        awayLine_ = std::move(line);
    }

    // With a recorded moment of 100, a hold since 98 does not count, while one since 100 or 103
    // does: it was taken once the turn-off was under way.
    if (reading == false && heldDuringTurnOff &&
        std::any_of(holds_.begin(), holds_.end(),
                    [&](const Hold& h) { return h.since >= *heldDuringTurnOff; })) {
        // A command switched on and held while the turn-off ran, and the turn-off ended its holder:
        // its hold survives with keeping awake switched on again, unless a guard forbids it.
        if (!refusedByGuard("hold")) {
            log("hold: a command held while keeping awake was being turned off, switching on again for it");
            // Set before runSwitch, so a poll gathered earlier is dropped instead of judging the
            // state halfway through the switch.
            busy_ = true;
            SwitchRequest again{true, std::nullopt, forecastPercent(), "hold", std::nullopt, std::nullopt, {},
                                {}};
            // Marked as the command's, so that keeping awake ends with its last hold.
            again.marker = "cli";
            runSwitch(again);
            refreshMenu();
            return;
        }
    }
    // Normal sleep is on, so what described a running session is cleared: who switched it on, the
    // timer, an expired marker and holds that no longer apply.
    if (reading == false) {
        switchedOnHere_ = false;
        switchedOnForUser_ = false;
        if (awakeUntil_) {
            setTimer(std::nullopt, std::nullopt);
        }
        if (markerExpired(Prefs::enabledMarker(prefs), now)) {
            Prefs::clearEnabledMarker(prefs);
        }
        // Turned off by something else while holds existed: all of them go. Otherwise only those
        // settledHolds picks are removed, and the rest stay.
        if (turnedOffOutside && !inputs.holdFiles.empty()) {
            clearHolds("turned off from outside");
        } else if (const std::vector<Hold> settled = settledHolds(inputs.holdFiles, now); !settled.empty()) {
            std::vector<std::string> names;
            for (const Hold& hold : settled) {
                Holds::remove(hold, parts_.files.holds);
                // Taken out of memory as well as off the disk, or the menu and the status would go
                // on showing it until the next poll.
                std::erase_if(holds_, [&hold](const Hold& kept) { return kept.id == hold.id; });
                names.push_back(escapedControls(hold.name));
            }
            log("holds cleared: normal sleep is on (" + joined(names, ", ") + ")");
        }
    }

    // Rules run when the reading is known, except while keeping awake is on and an automatic
    // turn-off has failed. With an unknown reading they are left alone.
    if (reading && !(*reading && autoOffFailed_)) {
        // True means a rule has begun a switch and set busy_, so the rest of this poll would judge
        // a state about to change.
        if (applyRules(now, inputs, ended)) {
            refreshMenu();
            return;
        }
        // A rule added since this poll gathered needs what it did not read: gather again at once.
        if (const RuleNeeds needs = needsOf(rules_);
            (needs.processes && !inputs.gathered.processes) || (needs.players && !inputs.gathered.players)) {
            // applyRules has reread rules_, so the new gathering captures the wider needs; this
            // poll carries on with what it has.
            requestPoll();
        }
    }

    // Comes after the rules, so a hold a rule has just taken is in holds_ before the sessions are
    // judged to have ended.
    if (judging) {
        const Reading judged = makeReading(now);
        // Guards and the timer are asked before the sessions, so their reason is the one logged
        // when both apply.
        if (const auto reason = turnOffReason(judged)) {
            autoTurnOff(*reason, judged, std::move(ended));
            return;
        }
        const auto marker = Prefs::enabledMarker(prefs);
        if (sessionsEnded(marker ? marker->via : std::nullopt, holdsSeen_, holds_)) {
            if (!switchedOnForUser_) {
                autoTurnOff(TurnOffReason::sessions, judged, std::move(ended));
                return;
            }
            // The user switched it on here before a command's hold took the marker: what the user
            // switched on stays on, and is theirs again.
            log("sessions: the last hold ended; keeping awake stays on, as it was switched on here");
            // Without the new marker the next poll would still find the command's and come to the
            // same judgement again.
            Prefs::setEnabledMarker(prefs, EnabledMarker{now, std::string("app")});
        }
        // Nothing turned keeping awake off, so the ended holds' files are no longer needed.
        removeHoldFiles(ended);
    }

    keepScreen();
    if (updates_ && mayRelaunch()) {
        updates_->installIfIdle();
    }
    refreshMenu();
    writeStatus(now);
}

// Wants the screen on while keeping awake is known to be on and either the preference or one hold
// asks for it. screenWanted_ remembers the last request, so the keeper is called only when the
// answer changes; an unknown state releases the screen.
void Controller::keepScreen() {
    const bool wanted = awake_ == true && (Prefs::keepScreenOn(platform_.preferences) ||
                                           std::any_of(holds_.begin(), holds_.end(),
                                                       [](const Hold& hold) { return hold.display; }));
    if (parts_.screen == nullptr || wanted == screenWanted_) {
        return;
    }
    screenWanted_ = wanted;
    parts_.screen->keepOn(wanted);
}

void Controller::removeHoldFiles(const std::vector<Hold>& holds) {
    for (const Hold& hold : holds) {
        Holds::remove(hold, parts_.files.holds);
    }
}

// Logs the reason with its figures, then starts the switch. The ended holds travel with the
// request instead of being deleted here, as their files must outlast a turn-off that fails.
void Controller::autoTurnOff(TurnOffReason reason, const Reading& reading, std::vector<Hold> ended) {
    std::vector<std::string> details;
    if (reason == TurnOffReason::battery && reading.battery) {
        details.push_back(std::to_string(reading.battery->percent) + "% on battery");
    }
    if (reason == TurnOffReason::heat) {
        if (hotSince_) {
            // The cast drops the fraction: 95.8 seconds are logged as 95.
            const auto seconds = static_cast<std::int64_t>(reading.now - *hotSince_);
            details.push_back("serious or worse for " + std::to_string(seconds) + " s");
        }
        if (reading.batteryTemperature) {
            char text[64];
            std::snprintf(text, sizeof text, "battery at %.1f °C", *reading.batteryTemperature);
            details.emplace_back(text);
        }
    }
    if (reason == TurnOffReason::offline && offlineSince_) {
        details.push_back("no network since " + platform_.localTime.shortTime(*offlineSince_));
    }
    const std::string name(owl::reasonText(reason));
    log(name + ": turning off" + (details.empty() ? "" : " (" + joined(details, ", ") + ")"));
    // Done before the switch, so the next applyRules finds the remembered rules already overruled
    // by this turn-off.
    overruleRules();
    busy_ = true;
    // Built before ended is moved into the request: the ending line covers the holds still alive
    // and those that ended at this poll.
    std::vector<Hold> ending = holds_;
    ending.insert(ending.end(), ended.begin(), ended.end());
    runSwitch(SwitchRequest{false, reason, forecastPercent(), name, std::nullopt, std::nullopt,
                            std::move(ended), Events::endingLine(reading.now, name, ending)});
}

// A snapshot of the members and preferences, used for both the running and the final document. It
// reports the keeper's own state for the screen, not the last request, and fileReason_, not
// reason_.
StatusFacts Controller::statusFacts(double now) const {
    PreferencesStore& prefs = platform_.preferences;
    StatusFacts facts;
    facts.awake = awake_;
    facts.expectedEnd = expectedEnd(awakeUntil_, holds_);
    facts.via = viaText(awake_, Prefs::enabledMarker(prefs));
    facts.now = now;
    facts.lid = lid_;
    facts.externalDisplay = externalDisplay_;
    facts.forecast = forecast_;
    facts.thermalState = thermal_;
    facts.online = online_;
    facts.hotspot = hotspot_;
    facts.batteryGuard = Prefs::batteryGuard(prefs);
    facts.heatGuard = Prefs::heatGuard(prefs);
    facts.unpluggedGuard = Prefs::unpluggedGuard(prefs);
    facts.offlineGuard = Prefs::offlineGuard(prefs);
    facts.screenOffOnClose = Prefs::screenOffOnClose(prefs);
    facts.holds = holds_;
    facts.reason = fileReason_;
    facts.timerUntil = awakeUntil_;
    facts.keepScreenOn = parts_.screen != nullptr && parts_.screen->keepingOn();
    facts.blockers = blockers_;
    return facts;
}

// The last word, after normal sleep is back: readers learn at once that nobody keeps the document
// current any more. Written here, on the main thread, after every queued write.
void Controller::writeFinalStatus() {
    parts_.work.drain();
    StatusFacts facts = statusFacts(platform_.clock.now());
    facts.appRunning = false;
    if (auto error = Status::write(Status::document(facts), parts_.files.support, parts_.files.status)) {
        log("status: couldn't write " + parts_.files.status + ": " + *error);
    }
}

void Controller::writeStatus(double now, bool inlineWrite) {
    nlohmann::json document = Status::document(statusFacts(now));
    nlohmann::json content = document;
    // Left in, the time alone would make each document differ from the last and the comparison
    // below would find nothing unchanged.
    content.erase("at");
    // Readers take "at" as proof of life, so an unchanged document still goes out every
    // statusRefresh; a clock set back or a failed write is never waited out.
    const bool due = now < writtenStatusAt_ || now - writtenStatusAt_ >= Limits::statusRefresh;
    // Skipping takes all four: same content, not due, no failed write and no explicit request.
    // With a last write at 1000 and a clock now at 990, it is due.
    if (writtenStatus_ == content && !due && !statusFailed_ && !statusWanted_) {
        return;
    }
    statusWanted_ = false;
    // Recorded before the write has succeeded; a failure sets statusFailed_, which carries the
    // next call past the check above.
    writtenStatus_ = std::move(content);
    writtenStatusAt_ = now;
    const auto written = [self = self_, path = parts_.files.status](const std::optional<std::string>& error) {
        Controller* controller = *self;
        if (!controller) {
            return;
        }
        // Only the first failure in a row is logged; a success clears the flag, so a later failure
        // is logged again.
        if (error && !controller->statusFailed_) {
            log("status: couldn't write " + path + ": " + *error);
        }
        controller->statusFailed_ = error.has_value();
    };
    if (inlineWrite) {
        written(Status::write(document, parts_.files.support, parts_.files.status));
        return;
    }
    parts_.work.async(
        [document = std::move(document), files = parts_.files, &loop = platform_.loop, written] {
            // The write runs here, on the work queue, while the inner lambda's capture is being
            // made; only its result goes to the main thread, where the controller may be touched.
            loop.post(
                [written, error = Status::write(document, files.support, files.status)] { written(error); });
        });
}

} // namespace owl
