// The rules' step of the poll: a rule whose condition holds keeps a hold of its own, as a session's,
// and switches on where nothing keeps awake yet; the guards, the timer and the user overrule it.
#include "app/Controller.h"

#include "agent/HoldsStore.h"
#include "base/Names.h"
#include "base/Text.h"
#include "base/Translation.h"
#include "logic/HoldJson.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "platform/RulesEditor.h"
#include "system/Log.h"
#include "system/Prefs.h"

#include <algorithm>
#include <set>

namespace owl {

namespace {

std::string holdIdOf(const Rule& rule) {
    return "rule-" + rule.id;
}

std::string said(const Rule& rule) {
    return "rule: " + escapedControls(ruleText(rule)) + ": ";
}

} // namespace

const std::vector<Rule>& Controller::currentRules() {
    std::string text = Prefs::rules(platform_.preferences);
    if (rulesText_ != text) {
        RulesRead read = parseRules(text);
        for (const std::string& problem : read.problems) {
            log("rules: skipped, " + problem);
        }
        rules_ = std::move(read.rules);
        rulesText_ = std::move(text);
    }
    return rules_;
}

void Controller::overruleRules() {
    for (auto& [id, memory] : ruleMemory_) {
        overrule(memory);
    }
}

void Controller::setRuleEnabled(const std::string& id, bool on) {
    RulesRead read = parseRules(Prefs::rules(platform_.preferences));
    const auto rule =
        std::find_if(read.rules.begin(), read.rules.end(), [&](const Rule& r) { return r.id == id; });
    if (rule == read.rules.end() || rule->enabled == on) {
        return;
    }
    rule->enabled = on;
    if (auto error = Prefs::setRules(platform_.preferences, rulesText(read.rules, read.refused))) {
        log("rules: couldn't save the change: " + *error);
        return;
    }
    log(said(*rule) + (on ? "switched on from the menu" : "switched off from the menu"));
    // Switched on by hand: it may hold at once, whatever overruled it before.
    ruleMemory_.erase(id);
    refreshMenu();
    pollNow();
}

void Controller::editRules() {
    if (parts_.menu.rules == nullptr) {
        log("rules: no window to edit them here; 'owlstay rules' lists and changes them");
        return;
    }
    RulesEditorHooks hooks;
    hooks.stored = [self = self_] {
        Controller* controller = *self;
        return controller != nullptr ? Prefs::rules(controller->platform_.preferences) : std::string();
    };
    hooks.store = [self = self_](const std::string& text) -> std::optional<std::string> {
        Controller* controller = *self;
        if (controller == nullptr) {
            // TRANSLATORS: %s is the app's name.
            return fill(tr("%s is quitting"), {Names::display});
        }
        RulesRead read = parseRules(text, Audience::person);
        if (read.notAList) {
            return read.problems.front();
        }
        if (auto error =
                Prefs::setRules(controller->platform_.preferences, rulesText(read.rules, read.refused))) {
            // TRANSLATORS: %s is why, as the system says it.
            return fill(tr("couldn't save the rules: %s"), {*error});
        }
        log("rules: changed in the rules window (" + std::to_string(read.rules.size()) + " rules)");
        controller->pollNow();
        return std::nullopt;
    };
    hooks.trueNow = [self = self_] {
        std::vector<std::string> ids;
        if (Controller* controller = *self) {
            for (const auto& [id, memory] : controller->ruleMemory_) {
                if (memory.conditionTrue) {
                    ids.push_back(id);
                }
            }
        }
        return ids;
    };
    parts_.menu.rules->open(std::move(hooks));
}

void Controller::forgiveRules() {
    for (auto& [id, memory] : ruleMemory_) {
        memory.overruled = false;
    }
}

bool Controller::applyRules(double now, const PollInputs& inputs, std::vector<Hold>& ended) {
    const std::vector<Rule>& rules = currentRules();
    std::set<std::string> enabled;
    for (const Rule& rule : rules) {
        if (rule.enabled) {
            enabled.insert(rule.id);
        }
    }
    // A rule switched off or removed lets go of its hold at once.
    for (auto hold = holds_.begin(); hold != holds_.end();) {
        if (hold->rule && !enabled.contains(*hold->rule)) {
            const auto rule =
                std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == *hold->rule; });
            log((rule != rules.end() ? said(*rule) : "rule: " + escapedControls(hold->name) + ": ") +
                "released, the rule is off");
            Holds::remove(*hold, parts_.files.holds);
            hold = holds_.erase(hold);
        } else {
            ++hold;
        }
    }
    std::erase_if(ruleMemory_, [&](const auto& entry) { return !enabled.contains(entry.first); });
    if (enabled.empty()) {
        return false;
    }

    RuleFacts facts;
    facts.processes = inputs.processes;
    facts.players = inputs.players;
    facts.externalDisplay = inputs.externalDisplay;
    if (forecast_) {
        facts.externalPower = !forecast_->onBattery;
    }
    const WeekTime week = platform_.localTime.weekTime(now);
    facts.weekday = week.weekday;
    facts.minuteOfDay = week.minuteOfDay;
    // Where nothing keeps awake yet, the guard that would end it straight away, as the menu's pre-check.
    const std::optional<TurnOffReason> refusingGuard =
        awake_ != true ? guardReason(makeReading(now)) : std::nullopt;

    bool switchOn = false;
    for (const Rule& rule : rules) {
        // Facts this poll did not gather (a rule added since) judge nothing: it waits for the next.
        if (!rule.enabled || (rule.kind == RuleKind::program && !inputs.gathered.processes) ||
            (rule.kind == RuleKind::media && !inputs.gathered.players)) {
            continue;
        }
        const auto held =
            std::find_if(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.rule == rule.id; });
        const RuleHoldState state = held == holds_.end() ? RuleHoldState::none
                                    : held->released     ? RuleHoldState::quiet
                                                         : RuleHoldState::holding;
        const RuleAction action =
            ruleAction(ruleMemory_[rule.id], ruleHolds(rule, facts), state, refusingGuard.has_value());
        Hold hold;
        switch (action) {
        case RuleAction::nothing:
            continue;
        case RuleAction::refuse:
            log(said(rule) + "not switching on, the " + std::string(owl::reasonText(*refusingGuard)) +
                " guard would turn it straight off");
            continue;
        case RuleAction::hold:
            hold.id = holdIdOf(rule);
            hold.name = boundedName(ruleText(rule));
            hold.since = now;
            hold.rule = rule.id;
            hold.quiet = rule.quiet;
            log(said(rule) + "holding");
            break;
        case RuleAction::reopen:
            hold = *held;
            hold.released.reset();
            hold.quiet = rule.quiet;
            log(said(rule) + "holding again");
            break;
        case RuleAction::release:
            hold = *held;
            hold.released = now;
            hold.quiet = rule.quiet;
            log(said(rule) + "released");
            break;
        }
        if (auto error = Holds::write(hold, parts_.files.holds)) {
            log(said(rule) + "couldn't write its hold: " + *error);
            // Not taken for a hold someone else removed: the next poll tries again.
            ruleMemory_[rule.id].holding = false;
            continue;
        }
        // Its old hold's quiet time may have ended at this very poll: that file is now the new hold's.
        std::erase_if(ended, [&](const Hold& old) { return old.id == hold.id; });
        if (held != holds_.end()) {
            *held = hold;
        } else {
            holds_.push_back(hold);
            holdsSeen_ = true;
            switchOn = switchOn || awake_ == false;
        }
    }
    if (!switchOn) {
        return false;
    }
    // Recorded as the command's sessions are: keeping awake ends with the last hold.
    busy_ = true;
    SwitchRequest on{true, std::nullopt, forecastPercent(), "rule", std::nullopt, std::nullopt, {}, {}};
    on.marker = "cli";
    runSwitch(on);
    return true;
}

} // namespace owl
