// rules: the rules that keep awake automatically, kept in the app's preferences, listed and changed
// here; the running app follows at once.
#include "agent/AtomicWrite.h"
#include "agent/HoldsStore.h"
#include "agent/TextTable.h"
#include "agent/TimeText.h"
#include "base/Descriptor.h"
#include "base/Names.h"
#include "base/Translation.h"
#include "linux/PlistPreferences.h"
#include "linux/RuntimeFolder.h"
#include "linux/SocketNotifications.h"
#include "linux/command/HoldOptions.h"
#include "linux/command/Outcome.h"
#include "linux/command/Places.h"
#include "linux/command/Verbs.h"
#include "logic/Rules.h"
#include "system/Prefs.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace owl::command {

namespace {

const char* const rulesUsage = "rules [list] [--json] | rules add KIND ... | rules remove|enable|disable ID";

// The stored rules; what the app could not read either is said (and kept as it stands when written).
RulesRead storedRules(PlistPreferences& preferences) {
    RulesRead read = parseRules(Prefs::rules(preferences), Audience::person);
    for (const std::string& problem : read.problems) {
        // TRANSLATORS: %s says which stored rule was skipped and why.
        warn(fill(tr("rules: skipped, %s"), {problem}));
    }
    return read;
}

// The rules for a change: refused where the stored text is no list at all, which a change would lose.
RulesRead changeableRules(PlistPreferences& preferences) {
    RulesRead read = storedRules(preferences);
    if (read.notAList) {
        // TRANSLATORS: Rules is the preferences key's name, as it stands.
        fail(tr("the stored rules (the preferences key Rules) are not a JSON list, so nothing is changed; "
                "remove that key to start again"));
    }
    return read;
}

void store(PlistPreferences& preferences, const std::vector<Rule>& rules, const RulesRead& read) {
    if (Prefs::setRules(preferences, rulesText(rules, read.refused))) {
        fail(tr("couldn't change the rules in Owlstay's preferences; they are as they were"));
    }
    if (const auto runtime = owlRuntimeFolder()) {
        postToFolder(*runtime, Names::poll);
    }
}

std::string quietText(double seconds) {
    const auto whole = static_cast<long long>(seconds);
    if (whole == 0) {
        // TRANSLATORS: a rule's quiet time when it has none.
        return tr("none");
    }
    // TRANSLATORS: a duration in seconds, abbreviated as in "30s".
    return whole % 60 != 0
               ? fill(trn("%ds", "%ds", static_cast<unsigned long>(whole)), {std::to_string(whole)})
               : shownDuration(seconds);
}

int listRules(const std::vector<std::string>& arguments, PlistPreferences& preferences) {
    bool json = false;
    for (const std::string& argument : arguments) {
        if (argument != "--json") {
            // TRANSLATORS: %1$s is what the user typed, %2$s the rules' synopsis.
            failUsage(fill(tr("unknown argument: %1$s (%2$s)"), {argument, rulesUsage}));
        }
        json = true;
    }
    const std::vector<Rule> rules = storedRules(preferences).rules;
    // Which rules hold now, as the app's hold files say.
    const std::vector<Hold> holds = Holds::readAll(places().holds);
    const auto holding = [&](const Rule& rule) {
        return std::any_of(holds.begin(), holds.end(),
                           [&](const Hold& h) { return h.rule == rule.id && !h.released; });
    };
    if (json) {
        nlohmann::json list = nlohmann::json::array();
        for (const Rule& rule : rules) {
            nlohmann::json entry = toJson(rule);
            entry["text"] = ruleText(rule);
            entry["holding"] = holding(rule);
            list.push_back(std::move(entry));
        }
        std::puts(list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        return Status::ok;
    }
    if (rules.empty()) {
        // TRANSLATORS: the example is as typed.
        std::puts(tr("No rules. Add one, like: owlstay rules add program rsync"));
        return Status::ok;
    }
    // TRANSLATORS: column headers of 'owlstay rules', in capitals as they stand.
    std::vector<std::vector<std::string>> rows{{tr("ID"), tr("ON"), tr("QUIET"), tr("RULE")}};
    for (const Rule& rule : rules) {
        const std::string text = visibleText(shownRuleText(rule));
        // TRANSLATORS: whether a rule is switched on, in the list's ON column.
        rows.push_back({rule.id, rule.enabled ? tr("on") : tr("off"), quietText(rule.quiet),
                        // TRANSLATORS: %s is a rule's text, marked as keeping the machine awake now.
                        holding(rule) ? fill(tr("%s  (holding now)"), {text}) : text});
    }
    std::fputs(alignedTable(rows).c_str(), stdout);
    return Status::ok;
}

int addRule(const std::vector<std::string>& arguments, PlistPreferences& preferences) {
    if (arguments.empty()) {
        // TRANSLATORS: the kinds are as typed.
        failUsage(tr("rules add needs a kind: program NAME, power, hours HH:MM-HH:MM, display or media"));
    }
    Rule rule;
    const auto kind = kindNamed(arguments[0]);
    if (!kind) {
        // TRANSLATORS: %s is what the user typed; the kinds are as typed.
        failUsage(
            fill(tr("unknown kind of rule: %s (program, power, hours, display or media)"), {arguments[0]}));
    }
    rule.kind = *kind;
    std::size_t at = 1;
    if (rule.kind == RuleKind::program || rule.kind == RuleKind::hours) {
        if (arguments.size() < 2 || arguments[1].starts_with("--")) {
            // TRANSLATORS: the commands are as typed.
            failUsage(rule.kind == RuleKind::program
                          ? tr("rules add program needs the program's name, like: rules add program rsync")
                          // TRANSLATORS: the commands are as typed.
                          : tr("rules add hours needs a window, like: rules add hours 09:00-17:00"));
        }
        if (rule.kind == RuleKind::program) {
            rule.pattern = arguments[1];
        } else {
            const auto window = parseWindow(arguments[1], Audience::person);
            if (const auto* why = std::get_if<std::string>(&window)) {
                failUsage(*why);
            }
            std::tie(rule.from, rule.to) = std::get<std::pair<int, int>>(window);
        }
        at = 2;
    }
    std::string id;
    const auto value = [&](const std::string& option) -> const std::string& {
        if (at + 1 >= arguments.size()) {
            // TRANSLATORS: %s is an option, like --name.
            failUsage(fill(tr("%s needs a value"), {option}));
        }
        return arguments[++at];
    };
    for (; at < arguments.size(); ++at) {
        const std::string& option = arguments[at];
        if (option == "--id") {
            id = value(option);
            if (!validRuleId(id)) {
                // TRANSLATORS: %s is the id the user gave.
                failUsage(fill(tr("a rule's id is 1 to 32 letters, digits, - and _: %s"), {visibleText(id)}));
            }
        } else if (option == "--quiet") {
            const std::string& text = value(option);
            const DurationParse quiet = text == "0" ? DurationParse{0, std::nullopt} : parseDuration(text);
            if (quiet.error || quiet.seconds > static_cast<std::int64_t>(Limits::longestQuiet)) {
                // TRANSLATORS: %s is what the user gave --quiet; the examples are as typed.
                failUsage(fill(tr("--quiet takes a duration up to a day, like 10m or 30s: %s"),
                               {visibleText(text)}));
            }
            rule.quiet = static_cast<double>(quiet.seconds);
        } else if (option == "--off") {
            rule.enabled = false;
        } else if (option == "--command-line" && rule.kind == RuleKind::program) {
            rule.commandLine = true;
        } else if (option == "--days" && rule.kind == RuleKind::hours) {
            const auto days = parseDays(value(option), Audience::person);
            if (const auto* why = std::get_if<std::string>(&days)) {
                failUsage(*why);
            }
            rule.days = std::get<std::uint8_t>(days);
        } else if (option == "--remote" && rule.kind == RuleKind::media) {
            rule.remote = true;
        } else {
            // TRANSLATORS: %1$s is the kind of rule as typed (program, power, hours, display, media),
            // %2$s the option the user gave.
            failUsage(
                fill(tr("unknown option for a %1$s rule: %2$s"), {kindName(rule.kind), visibleText(option)}));
        }
    }
    const RulesRead read = changeableRules(preferences);
    std::vector<Rule> rules = read.rules;
    rule.id = id.empty() ? freshRuleId(rule, rules) : id;
    if (std::any_of(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == rule.id; })) {
        // TRANSLATORS: %s is a rule's id.
        failUsage(fill(tr("there is a rule %s already; remove it first or choose another --id"), {rule.id}));
    }
    // What the app would refuse is refused here, with the same words.
    auto checked = ruleFromJson(toJson(rule), Audience::person);
    if (const auto* why = std::get_if<std::string>(&checked)) {
        failUsage(*why);
    }
    rules.push_back(rule);
    store(preferences, rules, read);
    const std::string text = visibleText(shownRuleText(rule));
    // TRANSLATORS: %1$s is the new rule's id, %2$s its text.
    const std::string added = rule.enabled ? fill(tr("Added rule %1$s: %2$s"), {rule.id, text})
                                           // TRANSLATORS: %1$s is the new rule's id, %2$s its text.
                                           : fill(tr("Added rule %1$s: %2$s (off)"), {rule.id, text});
    std::printf("%s\n", added.c_str());
    return Status::ok;
}

int changeRule(const std::string& verb, const std::vector<std::string>& arguments,
               PlistPreferences& preferences) {
    if (arguments.size() != 1) {
        // TRANSLATORS: %s is the rules command as typed (remove, enable, disable).
        failUsage(fill(tr("rules %s takes a rule's id (owlstay rules lists them)"), {verb}));
    }
    const RulesRead read = changeableRules(preferences);
    std::vector<Rule> rules = read.rules;
    const auto rule =
        std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == arguments[0]; });
    if (rule == rules.end()) {
        // TRANSLATORS: %s is the id the user gave.
        fail(fill(tr("no rule %s (owlstay rules lists them)"), {visibleText(arguments[0])}));
    }
    const std::string text = visibleText(shownRuleText(*rule));
    const std::string name = rule->id;
    if (verb == "remove") {
        rules.erase(rule);
    } else {
        rule->enabled = verb == "enable";
    }
    store(preferences, rules, read);
    // TRANSLATORS: %1$s is a rule's id, %2$s its text.
    const char* const done = verb == "remove"   ? tr("Removed rule %1$s: %2$s")
                             : verb == "enable" ? tr("Enabled rule %1$s: %2$s")
                                                : tr("Disabled rule %1$s: %2$s");
    std::printf("%s\n", fill(done, {name, text}).c_str());
    return Status::ok;
}

} // namespace

int rules(const std::vector<std::string>& arguments) {
    const Places at = places();
    PlistPreferences preferences(at.preferencesFolder);
    const std::string verb = arguments.empty() || arguments[0].starts_with("--") ? "list" : arguments[0];
    const std::vector<std::string> rest(
        arguments.begin() + (arguments.empty() || verb != arguments[0] ? 0 : 1), arguments.end());
    if (verb == "list") {
        return listRules(rest, preferences);
    }
    if (verb != "add" && verb != "remove" && verb != "enable" && verb != "disable") {
        // TRANSLATORS: %1$s is what the user typed, %2$s the rules' synopsis.
        failUsage(fill(tr("unknown rules command: %1$s (%2$s)"), {visibleText(verb), rulesUsage}));
    }
    // Two changes at once would lose one: each reads and writes the list under this lock. It lives in
    // the support folder, which Uninstall removes whole, not beside the preferences.
    if (makeFolders(at.support, privateFolderMode)) {
        // TRANSLATORS: %s is a folder.
        fail(fill(tr("couldn't create %s; the rules are as they were"), {at.support}));
    }
    const std::string lockPath = at.support + "/rules.lock";
    Descriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.fd < 0 || ::flock(lock.fd, LOCK_EX) != 0) {
        // TRANSLATORS: %s is a file.
        fail(fill(tr("couldn't lock %s; the rules are as they were"), {lockPath}));
    }
    return verb == "add" ? addRule(rest, preferences) : changeRule(verb, rest, preferences);
}

} // namespace owl::command
