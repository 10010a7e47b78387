/*
 * Checks how a number of seconds becomes a short text of hours and minutes: 7500 s is 125 whole
 * minutes, so "2h 5m". Part minutes are dropped, a zero part is left out, and the result is never
 * below "1m", even for negative or NaN input.
 */
#include "logic/Durations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace owl {
namespace {

TEST(ShortDuration, MinutesAndHours) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // The largest result is 2^63 - 1 minutes: 153722867280912930 * 60 + 7 = 9223372036854775807.
    struct Case {
        double seconds;
        const char* expected;
    } cases[] = {
        {0, "1m"},
        {119, "1m"},
        {119.99, "1m"},
        {-3600, "1m"},
        {120, "2m"},
        {2700, "45m"},
        {3599, "59m"},
        {3600, "1h"},
        {3660, "1h 1m"},
        {7500, "2h 5m"},
        {7200, "2h"},
        {10800, "3h"},
        {25 * 3600, "25h"},
        {360000000, "100000h"},
        {std::nan(""), "1m"},
        {-infinity, "1m"},
        // Beyond the 64-bit minute range: the largest minute count.
        {infinity, "153722867280912930h 7m"},
        {1e30, "153722867280912930h 7m"},
        // Above 2^63 seconds but within the minute range.
        {6e19, "16666666666666666h 40m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortDuration(c.seconds), c.expected) << c.seconds;
}

} // namespace
} // namespace owl
