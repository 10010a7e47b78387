#pragma once

#include <optional>
#include <string>

namespace owl {

// The boot time from the "btime" line of root + "/proc/stat", seconds since 1970; absent when the
// file or the line is missing or malformed.
std::optional<double> procBootTime(const std::string& root);

} // namespace owl
