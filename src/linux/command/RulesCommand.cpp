// rules: the rules that keep awake automatically, kept in the app's preferences, listed and changed
// here; the running app follows at once.
#include "agent/AtomicWrite.h"
#include "agent/HoldsStore.h"
#include "agent/TextTable.h"
#include "agent/TimeText.h"
#include "base/Descriptor.h"
#include "base/Names.h"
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
    RulesRead read = parseRules(Prefs::rules(preferences));
    for (const std::string& problem : read.problems) {
        warn("rules: skipped, " + problem);
    }
    return read;
}

// The rules for a change: refused where the stored text is no list at all, which a change would lose.
RulesRead changeableRules(PlistPreferences& preferences) {
    RulesRead read = storedRules(preferences);
    if (read.notAList) {
        fail("the stored rules (the preferences key Rules) are not a JSON list, so nothing is changed; "
             "remove that key to start again");
    }
    return read;
}

void store(PlistPreferences& preferences, const std::vector<Rule>& rules, const RulesRead& read) {
    if (Prefs::setRules(preferences, rulesText(rules, read.refused))) {
        fail("couldn't change the rules in Owlstay's preferences; they are as they were");
    }
    if (const auto runtime = owlRuntimeFolder()) {
        postToFolder(*runtime, Names::poll);
    }
}

std::string quietText(double seconds) {
    const auto whole = static_cast<long long>(seconds);
    if (whole == 0) {
        return "none";
    }
    return whole % 60 != 0 ? std::to_string(whole) + "s" : shortDuration(seconds);
}

int listRules(const std::vector<std::string>& arguments, PlistPreferences& preferences) {
    bool json = false;
    for (const std::string& argument : arguments) {
        if (argument != "--json") {
            failUsage("unknown argument: " + argument + " (" + rulesUsage + ")");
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
        std::puts("No rules. Add one, like: owlstay rules add program rsync");
        return Status::ok;
    }
    std::vector<std::vector<std::string>> rows{{"ID", "ON", "QUIET", "RULE"}};
    for (const Rule& rule : rules) {
        rows.push_back({rule.id, rule.enabled ? "on" : "off", quietText(rule.quiet),
                        visibleText(ruleText(rule)) + (holding(rule) ? "  (holding now)" : "")});
    }
    std::fputs(alignedTable(rows).c_str(), stdout);
    return Status::ok;
}

int addRule(const std::vector<std::string>& arguments, PlistPreferences& preferences) {
    if (arguments.empty()) {
        failUsage("rules add needs a kind: program NAME, power, hours HH:MM-HH:MM, display or media");
    }
    Rule rule;
    const auto kind = kindNamed(arguments[0]);
    if (!kind) {
        failUsage("unknown kind of rule: " + arguments[0] + " (program, power, hours, display or media)");
    }
    rule.kind = *kind;
    std::size_t at = 1;
    if (rule.kind == RuleKind::program || rule.kind == RuleKind::hours) {
        if (arguments.size() < 2 || arguments[1].starts_with("--")) {
            failUsage(
                rule.kind == RuleKind::program
                    ? std::string("rules add program needs the program's name, like: rules add program rsync")
                    : std::string("rules add hours needs a window, like: rules add hours 09:00-17:00"));
        }
        if (rule.kind == RuleKind::program) {
            rule.pattern = arguments[1];
        } else {
            const auto window = parseWindow(arguments[1]);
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
            failUsage(option + " needs a value");
        }
        return arguments[++at];
    };
    for (; at < arguments.size(); ++at) {
        const std::string& option = arguments[at];
        if (option == "--id") {
            id = value(option);
            if (!validRuleId(id)) {
                failUsage("a rule's id is 1 to 32 letters, digits, - and _: " + visibleText(id));
            }
        } else if (option == "--quiet") {
            const std::string& text = value(option);
            const DurationParse quiet = text == "0" ? DurationParse{0, std::nullopt} : parseDuration(text);
            if (quiet.error || quiet.seconds > static_cast<std::int64_t>(Limits::longestQuiet)) {
                failUsage("--quiet takes a duration up to a day, like 10m or 30s: " + visibleText(text));
            }
            rule.quiet = static_cast<double>(quiet.seconds);
        } else if (option == "--off") {
            rule.enabled = false;
        } else if (option == "--command-line" && rule.kind == RuleKind::program) {
            rule.commandLine = true;
        } else if (option == "--days" && rule.kind == RuleKind::hours) {
            const auto days = parseDays(value(option));
            if (const auto* why = std::get_if<std::string>(&days)) {
                failUsage(*why);
            }
            rule.days = std::get<std::uint8_t>(days);
        } else if (option == "--remote" && rule.kind == RuleKind::media) {
            rule.remote = true;
        } else {
            failUsage("unknown option for a " + std::string(kindName(rule.kind)) +
                      " rule: " + visibleText(option));
        }
    }
    const RulesRead read = changeableRules(preferences);
    std::vector<Rule> rules = read.rules;
    rule.id = id.empty() ? freshRuleId(rule, rules) : id;
    if (std::any_of(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == rule.id; })) {
        failUsage("there is a rule " + rule.id + " already; remove it first or choose another --id");
    }
    // What the app would refuse is refused here, with the same words.
    auto checked = ruleFromJson(toJson(rule));
    if (const auto* why = std::get_if<std::string>(&checked)) {
        failUsage(*why);
    }
    rules.push_back(rule);
    store(preferences, rules, read);
    std::printf("Added rule %s: %s%s\n", rule.id.c_str(), visibleText(ruleText(rule)).c_str(),
                rule.enabled ? "" : " (off)");
    return Status::ok;
}

int changeRule(const std::string& verb, const std::vector<std::string>& arguments,
               PlistPreferences& preferences) {
    if (arguments.size() != 1) {
        failUsage("rules " + verb + " takes a rule's id (owlstay rules lists them)");
    }
    const RulesRead read = changeableRules(preferences);
    std::vector<Rule> rules = read.rules;
    const auto rule =
        std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == arguments[0]; });
    if (rule == rules.end()) {
        fail("no rule " + visibleText(arguments[0]) + " (owlstay rules lists them)");
    }
    const std::string text = visibleText(ruleText(*rule));
    const std::string name = rule->id;
    if (verb == "remove") {
        rules.erase(rule);
    } else {
        rule->enabled = verb == "enable";
    }
    store(preferences, rules, read);
    std::printf("%s rule %s: %s\n",
                verb == "remove"   ? "Removed"
                : verb == "enable" ? "Enabled"
                                   : "Disabled",
                name.c_str(), text.c_str());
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
        failUsage("unknown rules command: " + visibleText(verb) + " (" + rulesUsage + ")");
    }
    // Two changes at once would lose one: each reads and writes the list under this lock. It lives in
    // the support folder, which Uninstall removes whole, not beside the preferences.
    if (makeFolders(at.support, privateFolderMode)) {
        fail("couldn't create " + at.support + "; the rules are as they were");
    }
    const std::string lockPath = at.support + "/rules.lock";
    Descriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.fd < 0 || ::flock(lock.fd, LOCK_EX) != 0) {
        fail("couldn't lock " + lockPath + "; the rules are as they were");
    }
    return verb == "add" ? addRule(rest, preferences) : changeRule(verb, rest, preferences);
}

} // namespace owl::command
