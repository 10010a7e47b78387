#pragma once

#include <string>
#include <string_view>

namespace owl {

// The compact duration used in menus, notices and the status file: 45m, 2h 5m, 3h. Anything under
// two minutes, including zero and negative durations, reads 1m. Not-a-number reads 1m as well, and
// durations beyond the 64-bit minute range read as that range's largest value.
std::string shortDuration(double seconds);

// shortDuration in the user's language, for people only: "2h 15m" in English. Files and logs keep
// shortDuration itself.
std::string shownDuration(double seconds);

// A duration in shortDuration's form ("45m", "2h", "2h 5m"), as the status file carries it, in the
// user's language; any other text comes back as it is.
std::string shownDuration(std::string_view compact);

} // namespace owl
