/*
 * Turns stored text and command words into checked rules, puts rules into words, and decides at a
 * poll what becomes of a rule's hold. Stored entries and rules from a form both go through
 * `judged`, so one set of checks covers both; `parseRules` separates kept entries from refused
 * ones and `rulesText` writes both back. The wording functions share `daysSaid` and `ruleSaid`,
 * which take the audience as a parameter. For a poll, `needsOf` tells which facts to gather,
 * `ruleHolds` tests the condition against them, and `ruleAction` compares the result with the
 * hold. What lasts between polls lives in the caller's `RuleMemory`, which `overrule` also
 * changes.
 */
#include "logic/Rules.h"

#include "base/Names.h"
#include "base/Translation.h"

#include <fnmatch.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace owl {

using json = nlohmann::json;

namespace {

// English, as the preferences keep them (in lower case) and the log says them; translated where
// people read them.
// TRANSLATORS: a weekday's short name, as a rule's days list them: "Mon–Fri", "Sat, Sun".
constexpr std::array<const char*, 7> dayNames = {mark("Sun"), mark("Mon"), mark("Tue"), mark("Wed"),
                                                 mark("Thu"), mark("Fri"), mark("Sat")};
// One table serves both directions, `kindName` and `kindNamed`, so a stored kind reads back as the
// kind that wrote it. A new kind needs a row here, or `kindName` falls back to "program", and the
// array's size must grow with it.
constexpr std::array<std::pair<RuleKind, std::string_view>, 5> kinds = {{
    {RuleKind::program, "program"},
    {RuleKind::power, "power"},
    {RuleKind::hours, "hours"},
    {RuleKind::display, "display"},
    {RuleKind::media, "media"},
}};
// Bit d stands for `dayNames[d]`, Sunday being bit 0: Monday to Friday are bits 1 to 5 (0x3e),
// Saturday and Sunday bits 6 and 0 (0x40 + 0x01 = 0x41).
constexpr std::uint8_t everyDay = 0x7f;
constexpr std::uint8_t weekdays = 0x3e;
constexpr std::uint8_t weekend = 0x41;

// In the audience's language: for a log, the English itself. Named as the catalogue's own calls, so
// the texts are extracted where they stand.
const char* tr(const char* english, Audience audience) {
    return audience == Audience::person ? owl::tr(english) : english;
}

// The log branch applies the English plural rule itself, one for 1 and many for the rest, so log
// lines don't change with the user's language.
const char* trn(const char* one, const char* many, unsigned long n, Audience audience) {
    return audience == Audience::person ? owl::trn(one, many, n) : n == 1 ? one : many;
}

// Goes byte by byte. The lambda takes unsigned char because `std::tolower` is undefined for
// negative values, which bytes above 127 have where char is signed.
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

// The inverse of `clockTime`: 570 gives "09:30", and 1440 gives "24:00", which `clockTime` accepts
// again, so a window ending at midnight survives being stored. The remainder by 100 keeps the
// hours to two digits.
std::string clock(int minutes) {
    const int hours = minutes / 60 % 100;
    const int rest = minutes % 60;
    return std::string{char('0' + hours / 10), char('0' + hours % 10), ':', char('0' + rest / 10),
                       char('0' + rest % 10)};
}

// Takes the short or the full English name in either case and returns its index, which is also its
// bit in a days mask. Nothing is trimmed here; callers that allow blanks remove them first.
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
    // One or two digits, the colon, then exactly two more characters: "9:00" has its colon at 1
    // and a size of 4, "09:00" has 2 and 5. "9:0" and "009:00" are refused.
    if (colon == std::string::npos || colon == 0 || colon > 2 || t.size() != colon + 3)
        return std::nullopt;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i != colon && !std::isdigit(static_cast<unsigned char>(t[i])))
            return std::nullopt;
    }
    // `std::stoi` can't throw here, since both parts are known to be one or two digits.
    const int hours = std::stoi(t.substr(0, colon));
    const int minutes = std::stoi(t.substr(colon + 1));
    if (minutes > 59 || hours > 24 || (hours == 24 && minutes != 0))
        return std::nullopt;
    return hours * 60 + minutes;
}

// The pointer leads into `object` itself, so it is good only while that object lives and is not
// changed. Null means the key is absent; a key holding JSON null still gives a pointer.
const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The word, quoted, that names no weekday.
std::string unknownWeekday(const std::string& quoted, Audience audience) {
    // TRANSLATORS: %s is the word given, in quotes; mon … sun are the words the command takes: keep them.
    return fill(tr("unknown weekday %s; use mon, tue, wed, thu, fri, sat, sun", audience), {quoted});
}

// An empty mask gives an empty text. Bits beyond the seven days are dropped first, so they can't
// spoil the comparison with `everyDay`.
std::string daysSaid(std::uint8_t days, Audience audience) {
    days &= everyDay;
    if (days == everyDay) {
        // TRANSLATORS: a rule's days, as in "from 09:00 to 17:00 on every day".
        return tr("every day", audience);
    }
    // A run of three or more days, Monday first, reads as a span.
    std::vector<int> order;
    // Counting 1 to 7 puts Sunday last, as 7, while `d % 7` turns it back into bit 0. Saturday
    // with Sunday thus reads "Sat, Sun", not "Sun, Sat".
    for (int d = 1; d <= 7; ++d) {
        if (days & (1u << (d % 7)))
            order.push_back(d);
    }
    // The days are ascending and distinct, so they have no gap exactly when last - first + 1
    // equals their count. Mon to Fri: 5 - 1 + 1 = 5, a span. Sun, Mon, Tue are kept as 1, 2, 7: 7
    // - 1 + 1 = 7, not 3, so they are listed as "Mon, Tue, Sun".
    if (order.size() >= 3 && order.back() - order.front() + 1 == static_cast<int>(order.size())) {
        // TRANSLATORS: a run of weekdays, its first and its last: "Mon–Fri".
        return fill(tr("%s\u2013%s", audience),
                    {tr(dayNames[order.front() % 7], audience), tr(dayNames[order.back() % 7], audience)});
    }
    std::string text;
    for (int d : order) {
        if (!text.empty()) {
            // TRANSLATORS: between the weekdays of a list: "Sat, Sun".
            text += tr(", ", audience);
        }
        text += tr(dayNames[d % 7], audience);
    }
    return text;
}

// The condition, as a title or within a sentence.
std::string ruleSaid(const Rule& rule, bool title, Audience audience) {
    switch (rule.kind) {
    case RuleKind::program:
        // TRANSLATORS: %s is a program's name, or a pattern of its command line.
        return fill(title ? tr("While %s runs", audience) : tr("while %s runs", audience), {rule.pattern});
    case RuleKind::power:
        return title ? tr("While on external power", audience) : tr("while on external power", audience);
    case RuleKind::hours:
        // TRANSLATORS: %1$s and %2$s are times of day (09:00), %3$s the days ("Mon–Fri", "every day").
        return fill(title ? tr("From %s to %s on %s", audience) : tr("from %s to %s on %s", audience),
                    {clock(rule.from), clock(rule.to), daysSaid(rule.days, audience)});
    case RuleKind::display:
        return title ? tr("While an external display is connected", audience)
                     : tr("while an external display is connected", audience);
    case RuleKind::media:
        if (rule.remote) {
            return title ? tr("While media plays, here or on another device", audience)
                         : tr("while media plays, here or on another device", audience);
        }
        return title ? tr("While media plays", audience) : tr("while media plays", audience);
    }
    return "";
}

// Why a stored rule is refused: the rule's id, when it has one, and the reason on its own.
struct Refused {
    std::string id;
    std::string why;
};

// "rule rsync: the pattern is longer than 256 bytes".
std::string named(const std::string& id, const std::string& why, Audience audience) {
    // TRANSLATORS: %1$s is a rule's id, %2$s why it is refused ("the quiet time is 0 to 86400 seconds").
    return fill(tr("rule %s: %s", audience), {id, why});
}

// An empty id means the entry was refused before a valid id had been read from it, so there is
// nothing to name it by.
std::string said(const Refused& refused, Audience audience) {
    return refused.id.empty() ? refused.why : named(refused.id, refused.why, audience);
}

// Checks one stored entry and stops at the first fault. The id comes first so that later refusals
// can name the rule. An absent optional field keeps the default from `Rule`, as does a boolean
// field of the wrong type; a wrong `quiet` or `days` refuses the entry. Fields that the kind
// doesn't use are ignored.
std::variant<Rule, Refused> judged(const json& value, Audience audience) {
    if (!value.is_object())
        return Refused{{}, tr("a rule is an object", audience)};
    Rule rule;
    const json* id = member(value, "id");
    if (id == nullptr || !id->is_string() || !validRuleId(id->get_ref<const std::string&>()))
        return Refused{{}, tr("a rule needs an id of letters, digits, - and _ (at most 32)", audience)};
    rule.id = id->get<std::string>();
    const auto refused = [&](std::string why) { return Refused{rule.id, std::move(why)}; };
    const json* kind = member(value, "kind");
    const auto k =
        kind != nullptr && kind->is_string() ? kindNamed(kind->get_ref<const std::string&>()) : std::nullopt;
    if (!k) {
        // TRANSLATORS: program, power, hours, display and media are the words of the command and the
        // preferences: keep them as they are.
        return refused(tr("unknown kind; use program, power, hours, display or media", audience));
    }
    rule.kind = *k;
    if (const json* enabled = member(value, "enabled"); enabled != nullptr && enabled->is_boolean())
        rule.enabled = enabled->get<bool>();
    if (const json* quiet = member(value, "quiet"); quiet != nullptr) {
        // A value that is no number becomes -1, so the range check below refuses it with the same
        // message as a negative one.
        const double q = quiet->is_number() ? quiet->get<double>() : -1;
        if (!std::isfinite(q) || q < 0 || q > Limits::longestQuiet) {
            const auto most = static_cast<unsigned long>(Limits::longestQuiet);
            return refused(fill(
                trn("the quiet time is 0 to %d second", "the quiet time is 0 to %d seconds", most, audience),
                {std::to_string(most)}));
        }
        // Whole seconds, as `toJson` stores them: 90.7 is kept as 90.
        rule.quiet = std::floor(q);
    }
    switch (rule.kind) {
    case RuleKind::program: {
        const json* pattern = member(value, "pattern");
        if (pattern == nullptr || !pattern->is_string() || withoutBlanks(pattern->get<std::string>()).empty())
            return refused(tr("a program rule needs the program's name or a pattern", audience));
        // The length is measured after trimming, so blanks around a pattern don't count towards
        // the 256 bytes.
        rule.pattern = withoutBlanks(pattern->get<std::string>());
        constexpr unsigned long longestPattern = 256;
        if (rule.pattern.size() > longestPattern) {
            return refused(fill(trn("the pattern is longer than %d byte",
                                    "the pattern is longer than %d bytes", longestPattern, audience),
                                {std::to_string(longestPattern)}));
        }
        if (const json* whole = member(value, "command_line"); whole != nullptr && whole->is_boolean())
            rule.commandLine = whole->get<bool>();
        break;
    }
    case RuleKind::hours: {
        const json* from = member(value, "from");
        const json* to = member(value, "to");
        if (from == nullptr || to == nullptr || !from->is_string() || !to->is_string()) {
            // TRANSLATORS: from and to are words of the preferences: keep them as they are.
            return refused(tr("an hours rule needs from and to, like 09:00 and 17:00", audience));
        }
        // Joined into the command's own form, so stored times obey the same rules as typed ones
        // and the refusal is worded in one place.
        const auto window = parseWindow(from->get<std::string>() + "-" + to->get<std::string>(), audience);
        if (const auto* why = std::get_if<std::string>(&window))
            return refused(*why);
        std::tie(rule.from, rule.to) = std::get<std::pair<int, int>>(window);
        if (const json* days = member(value, "days"); days != nullptr) {
            if (!days->is_array() || days->empty())
                return refused(tr("days is a list of weekdays, like [\"mon\",\"tue\"]", audience));
            // Clears the every-day default before the listed days are added; without this, a list
            // could never narrow the rule. A missing `days` keeps the default, and an empty list
            // was refused above.
            rule.days = 0;
            for (const json& day : *days) {
                const auto d = day.is_string() ? dayNamed(day.get_ref<const std::string&>()) : std::nullopt;
                if (!d)
                    return refused(unknownWeekday(day.dump(), audience));
                // Setting a bit twice changes nothing, so a weekday may be listed more than once.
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
    return daysSaid(days, Audience::log);
}

std::string shownDaysText(std::uint8_t days) {
    return daysSaid(days, Audience::person);
}

std::string ruleText(const Rule& rule) {
    return ruleSaid(rule, false, Audience::log);
}

std::string shownRuleText(const Rule& rule) {
    return ruleSaid(rule, false, Audience::person);
}

std::string ruleTitle(const Rule& rule) {
    return ruleSaid(rule, true, Audience::log);
}

std::string shownRuleTitle(const Rule& rule) {
    return ruleSaid(rule, true, Audience::person);
}

// The cast to unsigned char matters: `std::isalnum` is undefined for negative values, and an id
// may arrive with any bytes in it.
bool validRuleId(std::string_view id) {
    return !id.empty() && id.size() <= 32 && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

std::variant<std::pair<int, int>, std::string> parseWindow(std::string_view text, Audience audience) {
    // Splits at the first dash. With a second dash the rest goes to `clockTime` whole and is
    // refused there.
    const auto dash = text.find('-');
    const auto from = dash == std::string_view::npos ? std::nullopt : clockTime(text.substr(0, dash));
    const auto to = dash == std::string_view::npos ? std::nullopt : clockTime(text.substr(dash + 1));
    if (!from || !to)
        return fill(tr("\"%s\" is no time window; write it as 09:00-17:00", audience), {text});
    // Equal times are refused too, so an accepted window is at least a minute long. 22:00-06:00 is
    // 1320 to 360 and is refused: `ruleHolds` tests a single range within one day, which such a
    // window could never meet.
    if (*to <= *from)
        return fill(tr("the window %s ends before it starts; a window ends later the same day", audience),
                    {text});
    return std::pair{*from, *to};
}

// The three fixed masks are tried before the list. An accepted result has at least one day set,
// because an empty part names no weekday and is refused.
std::variant<std::uint8_t, std::string> parseDays(std::string_view text, Audience audience) {
    const std::string all = lower(withoutBlanks(text));
    if (all == "daily" || all == "every day" || all == "all")
        return everyDay;
    if (all == "weekdays")
        return weekdays;
    if (all == "weekend")
        return weekend;
    std::uint8_t days = 0;
    std::size_t at = 0;
    // With <= rather than <, an empty text and the empty part after a trailing comma still go
    // through the loop once, and are refused as unknown weekdays instead of being passed over.
    while (at <= all.size()) {
        const auto comma = all.find(',', at);
        // At the last part `comma` is npos, so the length is larger than what is left and `substr`
        // stops at the end of the text.
        const std::string part = withoutBlanks(std::string_view(all).substr(at, comma - at));
        const auto dash = part.find('-');
        const auto first = dayNamed(part.substr(0, dash));
        // A single day is a span from itself to itself, so the loop below sets just its bit.
        const auto last = dash == std::string::npos ? first : dayNamed(part.substr(dash + 1));
        if (!first || !last) {
            const std::string bad = !first ? part.substr(0, dash) : part.substr(dash + 1);
            return unknownWeekday("\"" + bad + "\"", audience);
        }
        // A span runs forward through the week: fri-mon is Friday to Monday.
        for (int d = *first;; d = (d + 1) % 7) {
            // The bit is set before the end is tested, so both ends count: fri-mon goes 5, 6, 0, 1
            // and gives 0x63. Testing first would lose the last day.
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

// Beside the four common fields, the ones written are those the rule's kind uses; the others come
// back as defaults when the rule is read again. A rule with no days set writes an empty list,
// which `judged` refuses.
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
            // Lower-case English whatever the user's language, since `dayNamed` has to read these
            // words back.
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

std::variant<Rule, std::string> ruleFromJson(const json& value, Audience audience) {
    auto rule = judged(value, audience);
    if (const auto* refused = std::get_if<Refused>(&rule))
        return said(*refused, audience);
    return std::get<Rule>(std::move(rule));
}

// Judges the rule by its stored form, so a form and the preferences can't disagree about what is
// allowed. It returns the bare reason, without the "rule …:" prefix that `said` adds.
std::optional<std::string> ruleRefusal(const Rule& rule, Audience audience) {
    Rule judging = rule;
    if (judging.id.empty())
        judging.id = "new"; // a new rule's id is chosen as it joins the list
    const auto judgement = judged(toJson(judging), audience);
    if (const auto* refused = std::get_if<Refused>(&judgement))
        return refused->why;
    return std::nullopt;
}

RulesRead parseRules(std::string_view text, Audience audience) {
    RulesRead read;
    // Blank text is an empty list, not a problem: `notAList` stays false.
    if (withoutBlanks(text).empty())
        return read;
    // With exceptions off, malformed text gives a discarded value, which the next check reports
    // together with valid JSON that is no array.
    const json value = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded() || !value.is_array()) {
        read.problems.push_back(tr("the rules are not a JSON list", audience));
        read.notAList = true;
        return read;
    }
    for (const json& entry : value) {
        auto parsed = ruleFromJson(entry, audience);
        if (auto* why = std::get_if<std::string>(&parsed)) {
            read.problems.push_back(std::move(*why));
            read.refused.push_back(entry);
            continue;
        }
        Rule& rule = std::get<Rule>(parsed);
        // The first rule with an id wins. A later one is set aside as refused, so it is still
        // written back by `rulesText`, and ids within `rules` stay unique, as an id names its
        // hold.
        if (std::any_of(read.rules.begin(), read.rules.end(),
                        [&](const Rule& r) { return r.id == rule.id; })) {
            read.problems.push_back(named(rule.id, tr("a second rule with that id", audience), audience));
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
    // Compact, on one line. The `replace` handler puts U+FFFD in place of bytes that are not valid
    // UTF-8; the default handler would throw, and a pattern typed on the command line may hold
    // such bytes.
    return list.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string freshRuleId(const Rule& rule, const std::vector<Rule>& rules) {
    std::string base;
    if (rule.kind == RuleKind::program) {
        for (const char c : rule.pattern) {
            // A run of other characters becomes one dash, and none is put at the front: "My
            // App*.x" gives "my-app-x". A path or a pattern thereby becomes something
            // `validRuleId` accepts.
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
                base += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            else if (!base.empty() && base.back() != '-')
                base += '-';
        }
        while (!base.empty() && base.back() == '-')
            base.pop_back();
        // Leaves 8 of the 32 bytes that `validRuleId` allows for the "-2", "-3" … suffix.
        base = base.substr(0, 24);
    }
    if (base.empty())
        base = std::string(kindName(rule.kind));
    std::string id = base;
    // The body runs only while the id is taken, so a free base is returned without a number. With
    // "rsync" and "rsync-2" present, the result is "rsync-3".
    for (int n = 2; std::any_of(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == id; }); ++n)
        id = base + "-" + std::to_string(n);
    return id;
}

RuleNeeds needsOf(const std::vector<Rule>& rules) {
    RuleNeeds needs;
    for (const Rule& rule : rules) {
        // Disabled rules count for nothing, not even for `any`, so they cause no process or player
        // lookup.
        if (!rule.enabled)
            continue;
        needs.any = true;
        needs.processes = needs.processes || rule.kind == RuleKind::program;
        needs.players = needs.players || rule.kind == RuleKind::media;
    }
    return needs;
}

bool processMatches(const Rule& rule, const ProcessSeen& process) {
    // The pattern must cover the whole command line: "rsync" doesn't match "rsync -a src dst",
    // while "rsync*" does. With no flags set, * and ? match slashes as well, so a pattern may span
    // paths.
    if (rule.commandLine)
        return ::fnmatch(rule.pattern.c_str(), process.commandLine.c_str(), 0) == 0;
    // The kernel keeps 15 bytes of the name; where there is no program file to tell, a longer name
    // matches by those.
    return process.name == rule.pattern || process.program == rule.pattern ||
           (process.program.empty() && process.name.size() == 15 && rule.pattern.starts_with(process.name));
}

// Looks at the condition alone; `enabled`, the guards and the quiet time play no part here.
bool ruleHolds(const Rule& rule, const RuleFacts& facts) {
    switch (rule.kind) {
    case RuleKind::program:
        return facts.processes && std::any_of(facts.processes->begin(), facts.processes->end(),
                                              [&](const ProcessSeen& p) { return processMatches(rule, p); });
    case RuleKind::power:
        // An unknown power source is an empty optional, which is not equal to true, so it doesn't
        // hold.
        return facts.externalPower == true;
    case RuleKind::hours:
        // The start counts and the end doesn't: 09:00-17:00 holds from minute 540 to 1019. A
        // window to 24:00 ends at 1440 and so holds through 23:59.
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

// Relies on `conditionTrue` from the last `ruleAction`. A rule whose condition was false then is
// not made to wait, and may hold as soon as it turns true.
void overrule(RuleMemory& memory) {
    if (memory.conditionTrue)
        memory.overruled = true;
    memory.holding = false;
}

// Call it once per poll for a rule, with the state its hold has now, and carry out the answer
// before the next poll. The order of the checks matters: a lost hold is noticed first, then a
// false condition clears the memory, and only then do overruling, an existing hold and the guards
// count.
RuleAction ruleAction(RuleMemory& memory, bool conditionTrue, RuleHoldState hold, bool guardRefuses) {
    memory.conditionTrue = conditionTrue;
    // Has to come before the `overruled` check: a hold released elsewhere then stops the rule in
    // this same poll, instead of being written again at once.
    if (memory.holding && hold != RuleHoldState::holding) {
        memory.holding = false;
        if (conditionTrue)
            memory.overruled = true; // released or removed by someone else while it held
    }
    // The one place where `overruled` is cleared. A hold already in its quiet time is left to run
    // on; only one still holding is released, so the quiet time doesn't start afresh at each poll.
    if (!conditionTrue) {
        memory.overruled = false;
        memory.refusalSaid = false;
        memory.holding = false;
        return hold == RuleHoldState::holding ? RuleAction::release : RuleAction::nothing;
    }
    if (memory.overruled)
        return RuleAction::nothing;
    // Adopting the hold lets a later release by someone else be noticed. It comes before the guard
    // check, so `guardRefuses` doesn't affect a hold that already stands.
    if (hold == RuleHoldState::holding) {
        memory.holding = true; // a hold of an earlier run of the app
        return RuleAction::nothing;
    }
    // A refusal doesn't overrule the rule: it is tried at each poll and holds once the guard no
    // longer objects, though `refuse` is returned only the first time.
    if (guardRefuses) {
        if (memory.refusalSaid)
            return RuleAction::nothing;
        memory.refusalSaid = true;
        return RuleAction::refuse;
    }
    memory.refusalSaid = false;
    // Set ahead of the write that the returned action asks for. If the hold is not found holding
    // at the next poll while the condition is still true, the check at the top takes it as
    // released and overrules the rule.
    memory.holding = true;
    return hold == RuleHoldState::quiet ? RuleAction::reopen : RuleAction::hold;
}

} // namespace owl
