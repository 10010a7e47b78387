#pragma once

#include "platform/MediaPlayers.h"
#include "platform/Processes.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace owl {

// What a rule looks at.
enum class RuleKind { program, power, hours, display, media };

// A named condition that keeps the machine awake while it is true, the way a session's hold does.
struct Rule {
    std::string id; // letters, digits, "-" and "_"; names its hold ("rule-" + id)
    RuleKind kind = RuleKind::program;
    bool enabled = true;
    std::string pattern;      // program: its name, or a pattern (* ? [..]) of its command line
    bool commandLine = false; // program: the pattern is matched against the whole command line
    int from = 0;             // hours: minutes after midnight, local time, the window's start
    int to = 0;               // hours: its end, after the start
    std::uint8_t days = 0x7f; // hours: weekdays, bit 0 Sunday … bit 6 Saturday
    bool remote = false;      // media: players of other devices count too
    double quiet = 600;       // how long its hold stays after the condition ends

    bool operator==(const Rule&) const = default;
};

// Who reads a text: a log, an event line or a script, which keep English, or a person, who reads it
// in their language.
enum class Audience { log, person };

// The rule's condition as the log, the hold file and the events say it, in English: "while rsync
// runs", "while on external power", "from 09:00 to 17:00 on Mon–Fri", "while an external display is
// connected", "while media plays".
std::string ruleText(const Rule& rule);
// The same for people, in their language: "Held by rule: while rsync runs", `owlstay rules list`.
std::string shownRuleText(const Rule& rule);

// The condition as a title, in English: "While rsync runs".
std::string ruleTitle(const Rule& rule);
// The title as the menu and the rules window list it, in the user's language.
std::string shownRuleTitle(const Rule& rule);

// The kind's name in the preferences and the command: "program", "power", "hours", "display", "media".
std::string_view kindName(RuleKind kind);
std::optional<RuleKind> kindNamed(std::string_view name);

// The stored form of a rule; every field is written.
nlohmann::json toJson(const Rule& rule);
// A rule from its stored form, or why it is refused: an unknown kind, an empty pattern, a window
// ending before it starts, an unknown weekday, a quiet time out of range. The reason is for audience.
std::variant<Rule, std::string> ruleFromJson(const nlohmann::json& value, Audience audience = Audience::log);
// Why ruleFromJson would refuse rule as it stands, without naming the rule ("the pattern is longer
// than 256 bytes"), as a form says it; nothing when it is kept. A rule with no id yet is judged as
// one that has an id.
std::optional<std::string> ruleRefusal(const Rule& rule, Audience audience = Audience::person);

// Every rule of the preferences' text (a JSON array), with one line for each entry refused (said for
// audience). The
// refused entries are kept as they stand, so a change written back never loses one (a rule of a newer
// version, a typo made by hand); text that is no list at all can be changed only by replacing it.
struct RulesRead {
    std::vector<Rule> rules;
    std::vector<std::string> problems;
    std::vector<nlohmann::json> refused; // as stored
    bool notAList = false;               // the text is something, but no JSON list
};
RulesRead parseRules(std::string_view text, Audience audience = Audience::log);
// The list of rules, then the refused entries as they were.
std::string rulesText(const std::vector<Rule>& rules, const std::vector<nlohmann::json>& refused = {});

// An id for rule among rules: the program's name in lower case (letters, digits, - and _), else the
// kind's name, made unique with -2, -3 ….
std::string freshRuleId(const Rule& rule, const std::vector<Rule>& rules);

// Whether id may name a rule (and its hold file): 1 to 32 of letters, digits, "-" and "_".
bool validRuleId(std::string_view id);

// "09:00-17:00" as minutes after midnight, start and end; why not, when the text is no window or
// ends before it starts (said for audience).
std::variant<std::pair<int, int>, std::string> parseWindow(std::string_view text,
                                                           Audience audience = Audience::log);
// "mon-fri", "sat,sun", "weekdays", "weekend", "daily", as weekday bits; why not, naming the word.
// The words are English whatever the language: they are the command's and the preferences'.
std::variant<std::uint8_t, std::string> parseDays(std::string_view text, Audience audience = Audience::log);
// The days as written, in English: "every day", "Mon–Fri", "Sat, Sun".
std::string daysText(std::uint8_t days);
// The same in the user's language.
std::string shownDaysText(std::uint8_t days);

// What the rules of this poll look at; the slow parts are gathered only when a rule needs them.
struct RuleFacts {
    std::shared_ptr<const std::vector<ProcessSeen>> processes; // null: not read, or unreadable
    std::optional<bool> externalPower;
    bool externalDisplay = false;
    int weekday = 0;     // local, 0 Sunday
    int minuteOfDay = 0; // local
    std::optional<std::vector<PlayerSeen>> players;
};

// Which slow facts the enabled rules need.
struct RuleNeeds {
    bool processes = false;
    bool players = false;
    bool any = false;
};
RuleNeeds needsOf(const std::vector<Rule>& rules);

// Whether the rule's condition holds; a fact that could not be read holds nothing.
bool ruleHolds(const Rule& rule, const RuleFacts& facts);

// Whether a process matches a program rule: by its short name or its program's file name, or, with
// commandLine, by the pattern over its whole command line.
bool processMatches(const Rule& rule, const ProcessSeen& process);

// A rule's memory between polls.
struct RuleMemory {
    // A guard, the timer or the user ended keeping awake while it held: it waits until its condition
    // has been false once.
    bool overruled = false;
    // Its refusal by a guard's pre-check was logged; said again only after its condition was false.
    bool refusalSaid = false;
    // Its hold stands as this app last wrote it, not released.
    bool holding = false;
    // Its condition at the last poll.
    bool conditionTrue = false;
};

// Keeping awake ended by a guard, the timer or the user: a rule whose condition held waits until it
// has been false once. Its hold goes with the others.
void overrule(RuleMemory& memory);

// Where the rule's hold stands.
enum class RuleHoldState { none, holding, quiet };

// What a poll does for one enabled rule.
enum class RuleAction {
    nothing,
    hold,    // writes its hold (switching on where not awake)
    reopen,  // its hold in its quiet time holds again
    release, // its hold begins its quiet time
    refuse,  // not switching on: a guard would turn it straight off (logged once)
};

// The step for one rule: the guards first (an overruled rule waits for its condition to be false),
// then its condition against its hold. guardRefuses: not awake, and a guard would end keeping awake
// straight away. A hold that someone else released or removed (owlstay off) overrules the rule too.
RuleAction ruleAction(RuleMemory& memory, bool conditionTrue, RuleHoldState hold, bool guardRefuses);

} // namespace owl
