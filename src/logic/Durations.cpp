/*
 * Turns seconds into whole minutes, rounding down but not below one, then into text. For example
 * 7500.9 seconds truncates to 7500, gives 125 minutes and reads "2h 5m".
 */
#include "logic/Durations.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace owl {

std::string shortDuration(double seconds) {
    constexpr double twoToThe63 = 9223372036854775808.0;
    std::int64_t minutes = 1;
    const double whole = std::trunc(seconds);
    if (whole >= 120.0) {
        // Converting a double of 2^63 or more to int64 is undefined, so larger values are divided
        // first.
        if (whole < twoToThe63)
            minutes = static_cast<std::int64_t>(whole) / 60;
        else if (const double wholeMinutes = std::trunc(whole / 60.0); wholeMinutes < twoToThe63)
            minutes = static_cast<std::int64_t>(wholeMinutes);
        else
            minutes = std::numeric_limits<std::int64_t>::max();
    }
    if (minutes < 60)
        return std::to_string(minutes) + "m";
    const auto hours = minutes / 60;
    const auto rest = minutes % 60;
    return rest == 0 ? std::to_string(hours) + "h"
                     : std::to_string(hours) + "h " + std::to_string(rest) + "m";
}

} // namespace owl
