#include "agent/EventText.h"

#include "agent/JsonMember.h"
#include "base/Translation.h"

#include <array>
#include <string_view>
#include <utility>

namespace owl {

namespace {

using nlohmann::json;

const json* member(const json& value, const char* key) {
    return jsonMember(value, key);
}

// The pointer leads into value itself, so it is good only while that JSON lives unchanged. Null
// covers both a missing key and a value that is no string.
const std::string* stringAt(const json& value, const char* key) {
    const json* found = member(value, key);
    return found != nullptr && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

// The reasons the app writes, in words; an unknown one as it is.
std::string reasonWords(const std::string& reason) {
    // TRANSLATORS: why Owlstay ended keeping the machine awake, in an event line: "ending (battery low)".
    static constexpr std::array<std::pair<std::string_view, const char*>, 6> words{{
        {"battery", mark("battery low")},
        {"heat", mark("too hot")},
        {"unplugged", mark("unplugged")},
        {"offline", mark("offline")},
        {"timer", mark("timer ended")},
        {"sessions", mark("all sessions done")},
    }};
    for (const auto& [code, text] : words) {
        if (reason == code) {
            return tr(text);
        }
    }
    return reason;
}

} // namespace

std::string eventLine(const json& event, const LocalClock& clock) {
    const json* at = member(event, "at");
    std::string line = at != nullptr && at->is_number() ? pastStamp(at->get<double>(), clock) : "?";
    const std::string* kind = stringAt(event, "kind");
    // A kind the app does not write is shown as the file has it.
    // TRANSLATORS: the kind of an event, in an event line: "15:07:02  ending (battery low)".
    const std::string kindText = kind == nullptr     ? std::string(tr("event"))
                                 : *kind == "ending" ? std::string(tr("ending"))
                                                     : visibleText(*kind);
    line += "  " + kindText;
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
                // TRANSLATORS: a hold made by a rule; %s is the rule's text, like "while rsync runs".
                names += (names.empty() ? "" : ", ") + (stringAt(hold, "rule")
                                                            ? fill(tr("rule: %s"), {visibleText(*name)})
                                                            : visibleText(*name));
            }
        }
    }
    // TRANSLATORS: %1$s is an event's time, kind and reason, %2$s the names of the holds it ended.
    return names.empty() ? line : fill(tr("%1$s, holds: %2$s"), {line, names});
}

} // namespace owl
