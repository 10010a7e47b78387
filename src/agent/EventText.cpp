#include "agent/EventText.h"

#include "agent/JsonMember.h"

#include <array>
#include <string_view>
#include <utility>

namespace owl {

namespace {

using nlohmann::json;

const json* member(const json& value, const char* key) {
    return jsonMember(value, key);
}

const std::string* stringAt(const json& value, const char* key) {
    const json* found = member(value, key);
    return found != nullptr && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

// The reasons the app writes, in words; an unknown one as it is.
std::string reasonWords(const std::string& reason) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> words{{
        {"battery", "battery low"},
        {"heat", "too hot"},
        {"unplugged", "unplugged"},
        {"offline", "offline"},
        {"timer", "timer ended"},
        {"sessions", "all sessions done"},
    }};
    for (const auto& [code, text] : words) {
        if (reason == code) {
            return std::string(text);
        }
    }
    return reason;
}

} // namespace

std::string eventLine(const json& event, const LocalClock& clock) {
    const json* at = member(event, "at");
    std::string line = at != nullptr && at->is_number() ? pastStamp(at->get<double>(), clock) : "?";
    const std::string* kind = stringAt(event, "kind");
    line += "  " + (kind != nullptr ? visibleText(*kind) : std::string("event"));
    if (const std::string* reason = stringAt(event, "reason")) {
        line += " (" + reasonWords(visibleText(*reason)) + ")";
    }
    std::string names;
    if (const json* holds = member(event, "holds"); holds != nullptr && holds->is_array()) {
        for (const json& hold : *holds) {
            const std::string* name = stringAt(hold, "name");
            if (name == nullptr) {
                name = stringAt(hold, "id");
            }
            if (name != nullptr) {
                // A rule's hold, said as the list and the menu say it.
                names += (names.empty() ? "" : ", ") + std::string(stringAt(hold, "rule") ? "rule: " : "") +
                         visibleText(*name);
            }
        }
    }
    return names.empty() ? line : line + ", holds: " + names;
}

} // namespace owl
