#include "logic/Rules.h"

#include "base/Names.h"

#include <fnmatch.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace owl {

using json = nlohmann::json;

namespace {

constexpr std::array<std::string_view, 7> dayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::pair<RuleKind, std::string_view>, 5> kinds = {{
    {RuleKind::program, "program"},
    {RuleKind::power, "power"},
    {RuleKind::hours, "hours"},
    {RuleKind::display, "display"},
    {RuleKind::media, "media"},
}};
constexpr std::uint8_t everyDay = 0x7f;
constexpr std::uint8_t weekdays = 0x3e;
constexpr std::uint8_t weekend = 0x41;

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Without ASCII blanks around it. Unlike base's trimmed, any bytes will do: names and times come
// straight from the command line.
std::string withoutBlanks(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return std::string(text);
}

std::string clock(int minutes) {
    const int hours = minutes / 60 % 100;
    const int rest = minutes % 60;
    return std::string{char('0' + hours / 10), char('0' + hours % 10), ':', char('0' + rest / 10),
                       char('0' + rest % 10)};
}

std::optional<int> dayNamed(std::string_view word) {
    const std::string name = lower(word);
    for (std::size_t i = 0; i < dayNames.size(); ++i) {
        const std::string shortName = lower(dayNames[i]);
        if (name == shortName)
            return static_cast<int>(i);
    }
    static constexpr std::array<std::string_view, 7> longNames = {
        "sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
    for (std::size_t i = 0; i < longNames.size(); ++i) {
        if (name == longNames[i])
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// "HH:MM" as minutes; 24:00 is the end of the day.
std::optional<int> clockTime(std::string_view text) {
    const std::string t = withoutBlanks(text);
    const auto colon = t.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 2 || t.size() != colon + 3)
        return std::nullopt;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i != colon && !std::isdigit(static_cast<unsigned char>(t[i])))
            return std::nullopt;
    }
    const int hours = std::stoi(t.substr(0, colon));
    const int minutes = std::stoi(t.substr(colon + 1));
    if (minutes > 59 || hours > 24 || (hours == 24 && minutes != 0))
        return std::nullopt;
    return hours * 60 + minutes;
}

const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

} // namespace

std::string_view kindName(RuleKind kind) {
    for (const auto& [k, name] : kinds) {
        if (k == kind)
            return name;
    }
    return "program";
}

std::optional<RuleKind> kindNamed(std::string_view name) {
    for (const auto& [k, n] : kinds) {
        if (n == name)
            return k;
    }
    return std::nullopt;
}

std::string daysText(std::uint8_t days) {
    days &= everyDay;
    if (days == everyDay)
        return "every day";
    // A run of three or more days, Monday first, reads as a span.
    std::vector<int> order;
    for (int d = 1; d <= 7; ++d) {
        if (days & (1u << (d % 7)))
            order.push_back(d);
    }
    if (order.size() >= 3 && order.back() - order.front() + 1 == static_cast<int>(order.size()))
        return std::string(dayNames[order.front() % 7]) + "\u2013" + std::string(dayNames[order.back() % 7]);
    std::string text;
    for (int d : order) {
        if (!text.empty())
            text += ", ";
        text += dayNames[d % 7];
    }
    return text;
}

std::string ruleText(const Rule& rule) {
    switch (rule.kind) {
    case RuleKind::program:
        return "while " + rule.pattern + " runs";
    case RuleKind::power:
        return "while on external power";
    case RuleKind::hours:
        return "from " + clock(rule.from) + " to " + clock(rule.to) + " on " + daysText(rule.days);
    case RuleKind::display:
        return "while an external display is connected";
    case RuleKind::media:
        return rule.remote ? "while media plays, here or on another device" : "while media plays";
    }
    return "";
}

std::string ruleTitle(const Rule& rule) {
    std::string title = ruleText(rule);
    title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    return title;
}

bool validRuleId(std::string_view id) {
    return !id.empty() && id.size() <= 32 && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

std::variant<std::pair<int, int>, std::string> parseWindow(std::string_view text) {
    const auto dash = text.find('-');
    const auto from = dash == std::string_view::npos ? std::nullopt : clockTime(text.substr(0, dash));
    const auto to = dash == std::string_view::npos ? std::nullopt : clockTime(text.substr(dash + 1));
    if (!from || !to)
        return "\"" + std::string(text) + "\" is no time window; write it as 09:00-17:00";
    if (*to <= *from)
        return "the window " + std::string(text) + " ends before it starts; a window ends later the same day";
    return std::pair{*from, *to};
}

std::variant<std::uint8_t, std::string> parseDays(std::string_view text) {
    const std::string all = lower(withoutBlanks(text));
    if (all == "daily" || all == "every day" || all == "all")
        return everyDay;
    if (all == "weekdays")
        return weekdays;
    if (all == "weekend")
        return weekend;
    std::uint8_t days = 0;
    std::size_t at = 0;
    while (at <= all.size()) {
        const auto comma = all.find(',', at);
        const std::string part = withoutBlanks(std::string_view(all).substr(at, comma - at));
        const auto dash = part.find('-');
        const auto first = dayNamed(part.substr(0, dash));
        const auto last = dash == std::string::npos ? first : dayNamed(part.substr(dash + 1));
        if (!first || !last) {
            const std::string bad = !first ? part.substr(0, dash) : part.substr(dash + 1);
            return "unknown weekday \"" + bad + "\"; use mon, tue, wed, thu, fri, sat, sun";
        }
        // A span runs forward through the week: fri-mon is Friday to Monday.
        for (int d = *first;; d = (d + 1) % 7) {
            days |= static_cast<std::uint8_t>(1u << d);
            if (d == *last)
                break;
        }
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return days;
}

json toJson(const Rule& rule) {
    json object = {{"id", rule.id},
                   {"kind", kindName(rule.kind)},
                   {"enabled", rule.enabled},
                   {"quiet", static_cast<std::int64_t>(rule.quiet)}};
    switch (rule.kind) {
    case RuleKind::program:
        object["pattern"] = rule.pattern;
        object["command_line"] = rule.commandLine;
        break;
    case RuleKind::hours: {
        object["from"] = clock(rule.from);
        object["to"] = clock(rule.to);
        json days = json::array();
        for (int d = 0; d < 7; ++d) {
            if (rule.days & (1u << d))
                days.push_back(lower(dayNames[d]));
        }
        object["days"] = days;
        break;
    }
    case RuleKind::media:
        object["remote"] = rule.remote;
        break;
    case RuleKind::power:
    case RuleKind::display:
        break;
    }
    return object;
}

std::variant<Rule, std::string> ruleFromJson(const json& value) {
    if (!value.is_object())
        return std::string("a rule is an object");
    Rule rule;
    const json* id = member(value, "id");
    if (id == nullptr || !id->is_string() || !validRuleId(id->get_ref<const std::string&>()))
        return std::string("a rule needs an id of letters, digits, - and _ (at most 32)");
    rule.id = id->get<std::string>();
    const json* kind = member(value, "kind");
    const auto k =
        kind != nullptr && kind->is_string() ? kindNamed(kind->get_ref<const std::string&>()) : std::nullopt;
    if (!k)
        return "rule " + rule.id + ": unknown kind; use program, power, hours, display or media";
    rule.kind = *k;
    if (const json* enabled = member(value, "enabled"); enabled != nullptr && enabled->is_boolean())
        rule.enabled = enabled->get<bool>();
    if (const json* quiet = member(value, "quiet"); quiet != nullptr) {
        const double q = quiet->is_number() ? quiet->get<double>() : -1;
        if (!std::isfinite(q) || q < 0 || q > Limits::longestQuiet)
            return "rule " + rule.id + ": the quiet time is 0 to 86400 seconds";
        rule.quiet = std::floor(q);
    }
    switch (rule.kind) {
    case RuleKind::program: {
        const json* pattern = member(value, "pattern");
        if (pattern == nullptr || !pattern->is_string() || withoutBlanks(pattern->get<std::string>()).empty())
            return "rule " + rule.id + ": a program rule needs the program's name or a pattern";
        rule.pattern = withoutBlanks(pattern->get<std::string>());
        if (rule.pattern.size() > 256)
            return "rule " + rule.id + ": the pattern is longer than 256 bytes";
        if (const json* whole = member(value, "command_line"); whole != nullptr && whole->is_boolean())
            rule.commandLine = whole->get<bool>();
        break;
    }
    case RuleKind::hours: {
        const json* from = member(value, "from");
        const json* to = member(value, "to");
        if (from == nullptr || to == nullptr || !from->is_string() || !to->is_string())
            return "rule " + rule.id + ": an hours rule needs from and to, like 09:00 and 17:00";
        const auto window = parseWindow(from->get<std::string>() + "-" + to->get<std::string>());
        if (const auto* why = std::get_if<std::string>(&window))
            return "rule " + rule.id + ": " + *why;
        std::tie(rule.from, rule.to) = std::get<std::pair<int, int>>(window);
        if (const json* days = member(value, "days"); days != nullptr) {
            if (!days->is_array() || days->empty())
                return "rule " + rule.id + ": days is a list of weekdays, like [\"mon\",\"tue\"]";
            rule.days = 0;
            for (const json& day : *days) {
                const auto d = day.is_string() ? dayNamed(day.get_ref<const std::string&>()) : std::nullopt;
                if (!d)
                    return "rule " + rule.id + ": unknown weekday " + day.dump() +
                           "; use mon, tue, wed, thu, fri, sat, sun";
                rule.days |= static_cast<std::uint8_t>(1u << *d);
            }
        }
        break;
    }
    case RuleKind::media:
        if (const json* remote = member(value, "remote"); remote != nullptr && remote->is_boolean())
            rule.remote = remote->get<bool>();
        break;
    case RuleKind::power:
    case RuleKind::display:
        break;
    }
    return rule;
}

RulesRead parseRules(std::string_view text) {
    RulesRead read;
    if (withoutBlanks(text).empty())
        return read;
    const json value = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded() || !value.is_array()) {
        read.problems.push_back("the rules are not a JSON list");
        read.notAList = true;
        return read;
    }
    for (const json& entry : value) {
        auto parsed = ruleFromJson(entry);
        if (auto* why = std::get_if<std::string>(&parsed)) {
            read.problems.push_back(std::move(*why));
            read.refused.push_back(entry);
            continue;
        }
        Rule& rule = std::get<Rule>(parsed);
        if (std::any_of(read.rules.begin(), read.rules.end(),
                        [&](const Rule& r) { return r.id == rule.id; })) {
            read.problems.push_back("rule " + rule.id + ": a second rule with that id");
            read.refused.push_back(entry);
            continue;
        }
        read.rules.push_back(std::move(rule));
    }
    return read;
}

std::string rulesText(const std::vector<Rule>& rules, const std::vector<json>& refused) {
    json list = json::array();
    for (const Rule& rule : rules)
        list.push_back(toJson(rule));
    for (const json& entry : refused)
        list.push_back(entry);
    return list.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string freshRuleId(const Rule& rule, const std::vector<Rule>& rules) {
    std::string base;
    if (rule.kind == RuleKind::program) {
        for (const char c : rule.pattern) {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
                base += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            else if (!base.empty() && base.back() != '-')
                base += '-';
        }
        while (!base.empty() && base.back() == '-')
            base.pop_back();
        base = base.substr(0, 24);
    }
    if (base.empty())
        base = std::string(kindName(rule.kind));
    std::string id = base;
    for (int n = 2; std::any_of(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == id; }); ++n)
        id = base + "-" + std::to_string(n);
    return id;
}

RuleNeeds needsOf(const std::vector<Rule>& rules) {
    RuleNeeds needs;
    for (const Rule& rule : rules) {
        if (!rule.enabled)
            continue;
        needs.any = true;
        needs.processes = needs.processes || rule.kind == RuleKind::program;
        needs.players = needs.players || rule.kind == RuleKind::media;
    }
    return needs;
}

bool processMatches(const Rule& rule, const ProcessSeen& process) {
    if (rule.commandLine)
        return ::fnmatch(rule.pattern.c_str(), process.commandLine.c_str(), 0) == 0;
    // The kernel keeps 15 bytes of the name; where there is no program file to tell, a longer name
    // matches by those.
    return process.name == rule.pattern || process.program == rule.pattern ||
           (process.program.empty() && process.name.size() == 15 && rule.pattern.starts_with(process.name));
}

bool ruleHolds(const Rule& rule, const RuleFacts& facts) {
    switch (rule.kind) {
    case RuleKind::program:
        return facts.processes && std::any_of(facts.processes->begin(), facts.processes->end(),
                                              [&](const ProcessSeen& p) { return processMatches(rule, p); });
    case RuleKind::power:
        return facts.externalPower == true;
    case RuleKind::hours:
        return (rule.days & (1u << (facts.weekday % 7))) != 0 && facts.minuteOfDay >= rule.from &&
               facts.minuteOfDay < rule.to;
    case RuleKind::display:
        return facts.externalDisplay;
    case RuleKind::media:
        return facts.players &&
               std::any_of(facts.players->begin(), facts.players->end(),
                           [&](const PlayerSeen& p) { return p.playing && (rule.remote || !p.remote); });
    }
    return false;
}

void overrule(RuleMemory& memory) {
    if (memory.conditionTrue)
        memory.overruled = true;
    memory.holding = false;
}

RuleAction ruleAction(RuleMemory& memory, bool conditionTrue, RuleHoldState hold, bool guardRefuses) {
    memory.conditionTrue = conditionTrue;
    if (memory.holding && hold != RuleHoldState::holding) {
        memory.holding = false;
        if (conditionTrue)
            memory.overruled = true; // released or removed by someone else while it held
    }
    if (!conditionTrue) {
        memory.overruled = false;
        memory.refusalSaid = false;
        memory.holding = false;
        return hold == RuleHoldState::holding ? RuleAction::release : RuleAction::nothing;
    }
    if (memory.overruled)
        return RuleAction::nothing;
    if (hold == RuleHoldState::holding) {
        memory.holding = true; // a hold of an earlier run of the app
        return RuleAction::nothing;
    }
    if (guardRefuses) {
        if (memory.refusalSaid)
            return RuleAction::nothing;
        memory.refusalSaid = true;
        return RuleAction::refuse;
    }
    memory.refusalSaid = false;
    memory.holding = true;
    return hold == RuleHoldState::quiet ? RuleAction::reopen : RuleAction::hold;
}

} // namespace owl
