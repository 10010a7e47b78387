/*
 * Checks the text form of the icon's visibility and the judgement behind it. Text is matched
 * exactly, so another case or stray white space gives no value.
 */
#include "logic/IconVisibility.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

TEST(IconVisibility, TextFormRoundTripsCaseSensitively) {
    for (const auto visibility : {IconVisibility::showing, IconVisibility::hidden, IconVisibility::unknown})
        EXPECT_EQ(iconVisibilityFromText(iconVisibilityText(visibility)), visibility);
    EXPECT_EQ(iconVisibilityText(IconVisibility::hidden), "hidden");
    for (const char* text : {"Hidden", "SHOWING", " hidden", "", "unknown\n"})
        EXPECT_EQ(iconVisibilityFromText(text), std::nullopt) << text;
}

// In the cases up to major version 26 the icon shows only if both flags are true. From 27 on the
// flags are not believed either way, and the answer is unknown.
TEST(IconVisibility, Judged) {
    struct Case {
        int major;
        bool visible, onScreen;
        IconVisibility expected;
    } cases[] = {
        {26, true, true, IconVisibility::showing},  {26, true, false, IconVisibility::hidden},
        {26, false, true, IconVisibility::hidden},  {14, false, false, IconVisibility::hidden},
        {27, true, true, IconVisibility::unknown},  {27, false, false, IconVisibility::unknown},
        {40, true, false, IconVisibility::unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(judgeIconVisibility(c.major, c.visible, c.onScreen), c.expected) << c.major;
}

} // namespace
} // namespace owl
