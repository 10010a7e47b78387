#pragma once

#include "logic/Hold.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace owl {

// The JSON form of a hold, shared by the hold files and the status file.
//
// Reading takes any JSON value. "id" (a non-empty string) and "since" (a number) are required;
// "name", "pid", "until", "released", "display", "why", "rule" and "quiet" are optional and a wrong
// type counts as missing ("display" counts only when it is true, "quiet" only from 0, and at most
// Limits::longestQuiet). A time that is not finite or whose whole
// seconds do not fit a signed 64-bit integer counts as not a number: such a "since" rejects the
// hold, such an "until", "released" or "pid" counts as missing.
// The name and the why are read as boundedName gives them.
std::optional<Hold> holdFromJson(const nlohmann::json& value);

// A hold's name as the app keeps and reports it: ill-formed UTF-8 replaced, cut to
// Limits::holdNameBytes, so a huge name never grows the status file. Where a name reaches the log,
// the menu or a notice its control characters are escaped as well (escapedControls).
std::string boundedName(std::string_view name);

// Parses a hold file's text; malformed JSON, or JSON nested deeper than Limits::holdDepth, gives no
// hold.
std::optional<Hold> holdFromJsonText(std::string_view text);

// The object written for a hold: times as whole seconds truncated toward zero, absent optional
// fields left out. Times beyond the 64-bit range saturate and not-a-number writes 0, so a hold
// built in code can always be written.
nlohmann::json toJson(const Hold& hold);

// Compact JSON text with sorted keys; text that is not valid UTF-8 is written with replacement
// characters rather than failing.
std::string compactJson(const nlohmann::json& value);

} // namespace owl
