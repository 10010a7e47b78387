/*
 * Checks how a moment becomes a short clock text, and how the format for it is derived from the
 * locale's own time strings by dropping the seconds.
 */
#include "linux/LocaleTime.h"

#include <gtest/gtest.h>

#include <limits>

namespace owl {
namespace {

TEST(LocaleTime, WritesTheTimeOfDayOnlyAndSurvivesOddInput) {
    const LocaleTime time;
    // 2025-06-15 09:41:30 UTC; the tests run in UTC.
    const std::string text = time.shortTime(1749980490);
    EXPECT_NE(text.find("41"), std::string::npos) << text;
    EXPECT_EQ(text.find("2025"), std::string::npos) << text;
    EXPECT_EQ(text.find("30"), std::string::npos) << "short style has no seconds: " << text;
    // None of these fits an integer time, and a plain cast would be undefined, yet some text must
    // come back.
    for (double odd :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1e300}) {
        EXPECT_FALSE(time.shortTime(odd).empty());
    }
}

TEST(LocaleTime, TheLocalesFormatLosesOnlyItsSeconds) {
    struct Case {
        const char* format;
        const char* ampm;
        const char* expected;
    };
    // "%r" stands for the locale's 12-hour format, so the second string is used: "%I:%M:%S %p"
    // loses ":%S" and the hour's leading zero.
    for (const Case& c : {
             Case{"%H:%M:%S", "", "%H:%M"},          // C, de_DE
             Case{"%r", "%I:%M:%S %p", "%-I:%M %p"}, // en_US
             Case{"%T", "", "%H:%M"},                // composite
             Case{"%H.%M.%S", "", "%H.%M"},          // fi_FI
             Case{"", "", "%H:%M"},                  // a locale without a time format
         }) {
        EXPECT_EQ(shortTimeFormat(c.format, c.ampm), c.expected) << c.format;
    }
}

} // namespace
} // namespace owl
