#include "agent/StatusText.h"
#include "agent/JsonMember.h"

#include "agent/HoldText.h"
#include "base/Translation.h"
#include "logic/HoldJson.h"

#include <algorithm>
#include <string_view>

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
        if (const auto hold = holdFromJson(element)) {
            // TRANSLATORS: a hold's name (%s) that was let go and still counts for its quiet time.
            appendListed(names, numberAt(element, "released") ? fill(tr("%s (released)"), {shownHold(*hold)})
                                                              : shownHold(*hold));
        }
    }
    return names;
}

// The other programs that block sleep; those that only delay it keep nothing awake.
// A lock on the power, suspend or lid keys alone (GNOME's media keys take one) keeps nothing awake.
bool onlyKeyHandling(const std::string& what) {
    std::size_t start = 0;
    while (start <= what.size()) {
        const std::size_t end = std::min(what.find(':', start), what.size());
        if (what.compare(start, std::string_view("handle-").size(), "handle-") != 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::string blockerNames(const json& status) {
    std::string names;
    const json* blockers = member(status, "blockers");
    if (blockers == nullptr || !blockers->is_array()) {
        return names;
    }
    for (const json& element : *blockers) {
        const json* mode = member(element, "mode");
        const auto who = textAt(element, "who");
        if (mode == nullptr || *mode != "block" || !who) {
            continue;
        }
        const auto what = textAt(element, "what");
        if (what && onlyKeyHandling(*what)) {
            continue;
        }
        appendListed(names, *who + (what ? " (" + *what + ")" : ""));
    }
    return names;
}

std::string batteryText(const json& battery) {
    const std::string percent = rawText(battery, "percent") + "%";
    if (!isTrue(battery, "on_battery")) {
        // TRANSLATORS: %s is the battery's charge, like "80%".
        return isTrue(battery, "charging") ? fill(tr("on power, %s charging"), {percent})
                                           // TRANSLATORS: %s is the battery's charge, like "80%".
                                           : fill(tr("on power, %s"), {percent});
    }
    if (const json* minutes = numberAt(battery, "minutes_left")) {
        // TRANSLATORS: %1$s is the battery's charge, like "80%", %2$s the time it lasts, like "2h 5m".
        return fill(tr("on battery, %1$s, about %2$s left"),
                    {percent, shownDuration(minutes->get<double>() * 60)});
    }
    // TRANSLATORS: %s is the battery's charge, like "80%".
    return fill(tr("on battery, %s"), {percent});
}

} // namespace

std::string statusLine(const json& status, const LocalClock& clock, double staleAfter) {
    const bool awake = isTrue(status, "awake");
    // Each part after the first is a clause of its own, set off by "; ".
    std::string line;
    if (awake) {
        if (const json* until = numberAt(status, "until")) {
            const std::string at = timeOfDay(until->get<double>(), clock);
            if (const auto left = textAt(status, "left")) {
                // TRANSLATORS: %1$s is a time of day ("18:30" or "Thu 09:30"), %2$s the time left ("2h 5m").
                line = fill(tr("Awake until %1$s (%2$s left)"), {at, shownDuration(*left)});
            } else {
                // TRANSLATORS: %s is a time of day ("18:30" or "Thu 09:30").
                line = fill(tr("Awake until %s"), {at});
            }
        } else {
            line = tr("Awake, no end set");
        }
        if (const auto via = textAt(status, "via")) {
            // TRANSLATORS: how long the machine stays awake (%1$s), then what switched it on (%2$s),
            // like "cli" or "menu".
            line = fill(tr("%1$s, via %2$s"), {line, *via});
        }
    } else if (isFalse(status, "awake")) {
        line = tr("Sleeping normally");
    } else {
        line = tr("Sleep setting unknown");
    }
    const auto clause = [&line](const std::string& text) { line += "; " + text; };
    if (const std::string names = holdNames(status); !names.empty()) {
        // TRANSLATORS: %s lists the holds' names, separated by commas.
        clause(fill(tr("held by %s"), {names}));
    }
    if (awake && isTrue(status, "keep_screen_on")) {
        clause(tr("screen kept on"));
    }
    if (const std::string names = blockerNames(status); !names.empty()) {
        // TRANSLATORS: %s lists other programs that block sleep, separated by commas.
        clause(fill(tr("also kept awake by %s"), {names}));
    }
    if (const json* battery = member(status, "battery"); battery != nullptr && battery->is_object()) {
        clause(batteryText(*battery));
    }
    if (!awake) {
        if (const auto reason = textAt(status, "last_reason")) {
            // TRANSLATORS: %s is why the machine was last let sleep, as the app wrote it.
            clause(fill(tr("last: %s"), {*reason}));
        }
    }
    const json* at = numberAt(status, "at");
    if (isFalse(status, "app_running")) {
        // TRANSLATORS: %s is the status line, followed by a note.
        line = fill(tr("%s (Owlstay is not running)"), {line});
    } else if (at == nullptr) {
        // TRANSLATORS: %s is the status line, followed by a note.
        line = fill(tr("%s (the status file has no time)"), {line});
    } else if (const double age = static_cast<double>(clock.now) - at->get<double>(); age > staleAfter) {
        // TRANSLATORS: %1$s is the status line, %2$s how old it is, like "10m".
        line = fill(tr("%1$s (as of %2$s ago: Owlstay may not be running)"), {line, shownDuration(age)});
    }
    return line;
}

std::string appState(const std::optional<json>& status, const LocalClock& clock, double staleAfter) {
    const json* at = status ? numberAt(*status, "at") : nullptr;
    if (at == nullptr) {
        return "none";
    }
    if (isFalse(*status, "app_running")) {
        return "stopped";
    }
    if (const double age = static_cast<double>(clock.now) - at->get<double>(); age > staleAfter) {
        return shownDuration(age);
    }
    return isTrue(*status, "awake") ? "" : "asleep";
}

} // namespace owl
