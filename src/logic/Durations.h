#pragma once

#include <string>

namespace owl {

// The compact duration used in menus, notices and the status file: 45m, 2h 5m, 3h. Anything under
// two minutes, including zero and negative durations, reads 1m. Not-a-number reads 1m as well, and
// durations beyond the 64-bit minute range read as that range's largest value.
std::string shortDuration(double seconds);

} // namespace owl
