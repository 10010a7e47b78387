#pragma once

#include "logic/Hold.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace owl {

// The events file: one JSON line per time keeping-awake is about to end for a reason other than the
// user's own switch, written before the before-sleep script runs, so a job can checkpoint
// (`owlstay wait-sleep`). {"at":…,"holds":[{"id":…,"name":…}],"kind":"ending","reason":…}; a
// rule's hold also names its "rule".
namespace Events {

// Past this size the file becomes path + ".1" (replacing an older one) and a new one begins.
inline constexpr long rotateAt = 64 * 1024;

// The line for an ending at time now for reason, naming the holds it ends.
std::string endingLine(double now, std::string_view reason, const std::vector<Hold>& holds);

// The ending line with how long the app will wait for jobs' checkpoints before it goes on ("wait",
// whole seconds); a line that is no JSON object stays as it is.
std::string withWait(const std::string& line, double seconds);

// Appends line (and a line end) to path in one write, rotating first when the file is too large;
// gives the error text. Never blocks on a file that is not a regular one.
std::optional<std::string> append(const std::string& path, const std::string& line);

} // namespace Events

} // namespace owl
