/*
 * Sets up and tears down the controller, and is its side of the menu: it copies the current state
 * and preferences into plain values for display, and stores what the user picks. The state
 * snapshot comes from members kept between polls, while the choices are read from the preferences
 * and the hardware at each call.
 */
#include "app/Controller.h"

#include "logic/HoldJson.h"

#include "app/SetupFlow.h"
#include "app/SleepSwitch.h"
#include "app/UpdateAdapter.h"
#include "base/Text.h"
#include "logic/HoldJson.h"
#include "platform/Clock.h"
#include "system/NetworkWatch.h"
#include "system/Power.h"
#include "system/Prefs.h"
#include "ui/Copy.h"
#include "ui/MenuBar.h"

#include <algorithm>

namespace owl {

// The initializers read parts_, not the parameter, which has been moved from by then. This relies
// on parts_ and platform_ being declared before hud_ and hotkey_.
Controller::Controller(ControllerParts parts)
    : parts_(std::move(parts)), platform_(parts_.platform),
      hud_(platform_.loop, platform_.notices, platform_.screens, platform_.sounds),
      hotkey_(platform_.hotkeys), self_(std::make_shared<Controller*>(this)) {
    holdReader_ = std::make_shared<HoldFolderReader>(parts_.files.holds);
}

// Clearing the shared pointer first makes callbacks that still hold it see null and return.
Controller::~Controller() {
    *self_ = nullptr;
    // The repeating poll captures a plain this, so it must not outlive the controller.
    if (pollTimer_) {
        platform_.loop.cancel(*pollTimer_);
    }
    // Its callback writes online_ through a plain this, so it goes while the members are still
    // intact.
    network_.reset();
    menuBar_.reset();
}

void Controller::refreshMenu() {
    if (menuBar_) {
        menuBar_->refreshStatus();
    }
}

MenuState Controller::menuState() const {
    MenuState state;
    state.awake = awake_;
    state.awakeUntil = awakeUntil_;
    state.picked = picked_;
    // A copy: the renaming below leaves holds_ with the names from the files. A hold whose rule is
    // no longer in rules_ keeps its file name.
    state.holds = holds_;
    // A rule's hold is named in English in its file; the menu says the rule in the user's language.
    for (Hold& hold : state.holds) {
        if (hold.rule) {
            const auto rule = std::find_if(rules_.begin(), rules_.end(),
                                           [&](const Rule& each) { return each.id == *hold.rule; });
            if (rule != rules_.end()) {
                hold.name = boundedName(shownRuleText(*rule));
            }
        }
    }
    state.forecast = forecast_;
    state.reason = reason_;
    state.awayLine = awayLine_;
    state.updatesRunning = updatesRunning_;
    state.autoUpdates = autoUpdates_;
    state.hotkeyRegistered = hotkey_.isRegistered();
    // With the list unknown, blockers stays empty, just as when nothing blocks.
    if (blockers_) {
        // Only a blocking lock keeps the machine awake; a delay lock (UPower's "Pause device polling")
        // merely holds sleep back for a moment.
        for (const Inhibitor& other : *blockers_) {
            // Escaped before the comparison, so a program with two sleep locks is listed once, by
            // the text that is shown. The what field may name several things: "shutdown:sleep" in
            // mode "block" counts, "idle" alone does not.
            const std::string who = escapedControls(other.who);
            if (other.what.find("sleep") != std::string::npos && other.mode != "delay" &&
                std::find(state.blockers.begin(), state.blockers.end(), who) == state.blockers.end()) {
                state.blockers.push_back(who);
            }
        }
    }
    state.now = platform_.clock.now();
    return state;
}

MenuChoices Controller::menuChoices() const {
    PreferencesStore& prefs = platform_.preferences;
    MenuChoices choices;
    choices.batteryGuard = Prefs::batteryGuard(prefs);
    choices.heatGuard = Prefs::heatGuard(prefs);
    choices.offlineGuard = Prefs::offlineGuard(prefs);
    choices.unpluggedGuard = Prefs::unpluggedGuard(prefs);
    choices.screenOffOnClose = Prefs::screenOffOnClose(prefs);
    choices.keepScreenOn = Prefs::keepScreenOn(prefs);
    choices.hasBattery = Power::battery(platform_.power).has_value();
    choices.hasLid = parts_.sleep.readLid().has_value();
    if (SetupFlow* setup = parts_.upkeep.setup) {
        choices.setupComplete = setup->setupComplete();
        choices.offerInstallCommand = setup->offerInstallCommand();
    }
    // Parsed from the stored text rather than taken from rules_, so a changed rule shows before
    // the next poll. Whether it is holding still comes from holds_, where a released hold does not
    // count.
    for (const Rule& rule : parseRules(Prefs::rules(prefs)).rules) {
        const bool holding = std::any_of(holds_.begin(), holds_.end(),
                                         [&](const Hold& h) { return h.rule == rule.id && !h.released; });
        choices.rules.push_back({rule.id, shownRuleTitle(rule), rule.enabled, holding});
    }
    return choices;
}

void Controller::setChoice(MenuChoice choice, bool on) {
    PreferencesStore& prefs = platform_.preferences;
    switch (choice) {
    case MenuChoice::batteryGuard:
        Prefs::setBatteryGuard(prefs, on);
        break;
    case MenuChoice::heatGuard:
        Prefs::setHeatGuard(prefs, on);
        break;
    case MenuChoice::offlineGuard:
        Prefs::setOfflineGuard(prefs, on);
        break;
    case MenuChoice::unpluggedGuard:
        Prefs::setUnpluggedGuard(prefs, on);
        break;
    case MenuChoice::screenOffOnClose:
        Prefs::setScreenOffOnClose(prefs, on);
        break;
    case MenuChoice::keepScreenOn:
        Prefs::setKeepScreenOn(prefs, on);
        // Applied at once; the other choices are only stored here.
        keepScreen();
        break;
    }
}

void Controller::commandCopied() {
    // Comparing with true makes an unknown state count as not awake.
    hud_.show(Copy::copiedTitle(), Copy::copiedMessage, awake_ == true, false, HUD::defaultDuration);
}

} // namespace owl
