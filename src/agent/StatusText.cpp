/*
 * Words the status document for people, as a full line in statusLine or a short state in appState.
 * The document is treated as input of any shape: the small readers at the top check that a member
 * exists and has the right type before taking its value, and a part that fails the check is mostly
 * left out. Strings taken from it pass through visibleText before they join the line. Both
 * functions judge staleness by comparing "at" with the clock they are given.
 */
#include "agent/StatusText.h"
#include "agent/JsonMember.h"

#include "agent/HoldText.h"
#include "logic/HoldJson.h"

namespace owl {

namespace {

using nlohmann::json;

const json* member(const json& value, const char* key) {
    return jsonMember(value, key);
}

// Not the opposite of isFalse: a missing, null or non-boolean member makes both false, and
// statusLine uses that third case for an unknown sleep setting.
bool isTrue(const json& value, const char* key) {
    const json* found = member(value, key);
    return found != nullptr && found->is_boolean() && found->get<bool>();
}

bool isFalse(const json& value, const char* key) {
    const json* found = member(value, key);
    return found != nullptr && found->is_boolean() && !found->get<bool>();
}

// A non-null result is known to be a number, so callers can take it as a double without a type
// error.
const json* numberAt(const json& value, const char* key) {
    const json* found = member(value, key);
    return found != nullptr && found->is_number() ? found : nullptr;
}

// The visible text of a string member, or absent when the member is no string.
std::optional<std::string> textAt(const json& value, const char* key) {
    const json* found = member(value, key);
    if (found == nullptr || !found->is_string()) {
        return std::nullopt;
    }
    // get_ref throws on any other type, so the string check has to come first.
    return visibleText(found->get_ref<const std::string&>());
}

// A member written as it stands in the document, whatever its type; empty when it is missing.
std::string rawText(const json& value, const char* key) {
    // Lets a percent of any type be shown: 80 gives "80" and null gives "null", while a string
    // would keep its JSON quotes.
    const json* found = member(value, key);
    return found == nullptr ? std::string()
                            : visibleText(found->dump(-1, ' ', false, json::error_handler_t::replace));
}

void appendListed(std::string& names, const std::string& name) {
    if (!names.empty()) {
        names += ", ";
    }
    names += name;
}

std::string holdNames(const json& status) {
    std::string names;
    const json* holds = member(status, "holds");
    if (holds == nullptr || !holds->is_array()) {
        return names;
    }
    for (const json& element : *holds) {
        // An element that cannot be read as a hold is skipped and the others are still named. A
        // numeric "released" marks the hold as released.
        if (const auto hold = holdFromJson(element)) {
            appendListed(names, shownHold(*hold) + (numberAt(element, "released") ? " (released)" : ""));
        }
    }
    return names;
}

// The other programs that block sleep; those that only delay it keep nothing awake.
std::string blockerNames(const json& status) {
    std::string names;
    const json* blockers = member(status, "blockers");
    if (blockers == nullptr || !blockers->is_array()) {
        return names;
    }
    for (const json& element : *blockers) {
        const json* mode = member(element, "mode");
        const auto who = textAt(element, "who");
        // A mode that is not a string compares unequal to "block" too, so it needs no type check
        // of its own. An entry without a textual who has nothing to show and is skipped.
        if (mode == nullptr || *mode != "block" || !who) {
            continue;
        }
        const auto what = textAt(element, "what");
        appendListed(names, *who + (what ? " (" + *what + ")" : ""));
    }
    return names;
}

std::string batteryText(const json& battery) {
    const std::string percent = rawText(battery, "percent") + "%";
    // Anything but a true "on_battery" reads as on power, including a missing member.
    if (!isTrue(battery, "on_battery")) {
        return "; on power, " + percent + (isTrue(battery, "charging") ? " charging" : "");
    }
    std::string text = "; on battery, " + percent;
    if (const json* minutes = numberAt(battery, "minutes_left")) {
        // shortDuration takes seconds: 45 minutes are passed as 2700 and read "45m".
        text += ", about " + shortDuration(minutes->get<double>() * 60) + " left";
    }
    return text;
}

} // namespace

// Appends the parts in a fixed order, each only when its data is there. With awake true, a numeric
// until and left "2h", the line starts like "Awake until 14:30 (2h left)".
std::string statusLine(const json& status, const LocalClock& clock, double staleAfter) {
    const bool awake = isTrue(status, "awake");
    std::string line;
    if (awake) {
        line = "Awake";
        if (const json* until = numberAt(status, "until")) {
            line += " until " + timeOfDay(until->get<double>(), clock);
            if (const auto left = textAt(status, "left")) {
                line += " (" + *left + " left)";
            }
        } else {
            line += ", no end set";
        }
        if (const auto via = textAt(status, "via")) {
            line += ", via " + *via;
        }
    } else if (isFalse(status, "awake")) {
        line = "Sleeping normally";
    } else {
        line = "Sleep setting unknown";
    }
    if (const std::string names = holdNames(status); !names.empty()) {
        line += "; held by " + names;
    }
    if (awake && isTrue(status, "keep_screen_on")) {
        line += "; screen kept on";
    }
    if (const std::string names = blockerNames(status); !names.empty()) {
        line += "; also kept awake by " + names;
    }
    if (const json* battery = member(status, "battery"); battery != nullptr && battery->is_object()) {
        line += batteryText(*battery);
    }
    // The last reason is also shown when the sleep setting is unknown, not just when it is off.
    if (!awake) {
        if (const auto reason = textAt(status, "last_reason")) {
            line += "; last: " + *reason;
        }
    }
    const json* at = numberAt(status, "at");
    // Tested before the age, because a document written on the way out soon grows old and would
    // otherwise get the vaguer stale note.
    if (isFalse(status, "app_running")) {
        line += " (Owlstay is not running)";
    } else if (at == nullptr) {
        // An age of exactly staleAfter is still fresh, and an "at" in the future gives a negative
        // age and no note for any staleAfter of zero or more.
        line += " (the status file has no time)";
    } else if (const double age = static_cast<double>(clock.now) - at->get<double>(); age > staleAfter) {
        line += " (as of " + shortDuration(age) + " ago: Owlstay may not be running)";
    }
    return line;
}

std::string appState(const std::optional<json>& status, const LocalClock& clock, double staleAfter) {
    // A missing "at" is decided first here, unlike in statusLine: a document with "app_running"
    // false but no time is "none", not "stopped".
    const json* at = status ? numberAt(*status, "at") : nullptr;
    if (at == nullptr) {
        return "none";
    }
    if (isFalse(*status, "app_running")) {
        return "stopped";
    }
    if (const double age = static_cast<double>(clock.now) - at->get<double>(); age > staleAfter) {
        return shortDuration(age);
    }
    // An unknown sleep setting also counts as "asleep"; only a true "awake" gives the empty text.
    return isTrue(*status, "awake") ? "" : "asleep";
}

} // namespace owl
