/*
 * Checks that a Unix time is written as a short time of day, and that values no calendar can hold
 * still give some text.
 */
#include "platform/qt/QtLocalTime.h"

#include <gtest/gtest.h>

#include <limits>

namespace owl {
namespace {

TEST(QtLocalTime, WritesTheTimeOfDayOnlyAndSurvivesOddInput) {
    const QtLocalTime time;
    // 2025-06-15 09:41:30 UTC; the tests run in UTC.
    const std::string text = time.shortTime(1749980490);
    EXPECT_NE(text.find("41"), std::string::npos) << text;
    EXPECT_EQ(text.find("2025"), std::string::npos) << text;
    EXPECT_EQ(text.find("30"), std::string::npos) << "short style has no seconds: " << text;
    // None of these fits an integer time, so they can't go through a plain conversion.
    for (double odd :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1e300}) {
        EXPECT_FALSE(time.shortTime(odd).empty());
    }
}

} // namespace
} // namespace owl
