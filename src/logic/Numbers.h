#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace owl {

// Whole-number conversions of doubles that never overflow: a value that is not finite, or whose
// result does not fit a signed 64-bit integer, gives absent instead of undefined behaviour.

// The whole part of `value`, truncated toward zero.
inline std::optional<std::int64_t> truncatedInt64(double value) {
    // 2^63 is exact as a double; every double below it truncates into range.
    constexpr double limit = 9223372036854775808.0;
    // The conversion itself truncates; no call into libm, which the small helpers do not map.
    if (!std::isfinite(value) || value >= limit || value < -limit)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// `value` rounded to the nearest whole number, halves away from zero.
inline std::optional<std::int64_t> roundedInt64(double value) {
    return std::isfinite(value) ? truncatedInt64(std::round(value)) : std::nullopt;
}

} // namespace owl
