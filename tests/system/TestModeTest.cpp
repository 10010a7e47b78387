/*
 * Compares testModeFrom() with the expected answer for an absent value and for texts close to 1,
 * such as 01 or a 1 with a space or newline beside it.
 */
#include "system/TestMode.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

TEST(TestMode, OnlyTheExactTextOneCounts) {
    const struct {
        std::optional<std::string> value;
        bool on;
    } cases[] = {
        {std::nullopt, false}, {"1", true},   {"", false},   {"0", false},  {"true", false},
        {"yes", false},        {"01", false}, {" 1", false}, {"1 ", false}, {"1\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testModeFrom(c.value), c.on) << "value '" << c.value.value_or("<absent>") << "'";
    }
}

} // namespace
} // namespace owl
