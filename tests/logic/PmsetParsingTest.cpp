/*
 * Checks the parsers that read sleep and lid settings from pmset and registry listings, and the
 * rules that turn lid readings into actions. Throughout, "no value" is kept apart from false: it
 * means the text gave no usable answer. The fallback and the lid reader work on the same quoted
 * registry flags that registryFlag is tested on.
 */
#include "logic/PmsetParsing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace owl {
namespace {

struct TextCase {
    const char* what;
    std::string text;
    std::optional<bool> expected;
};

// A line counts only if it has exactly two words and the first is the name. The first such line
// decides, so a value other than 0 or 1 gives no answer even when a good line follows.
TEST(SleepDisabledFromPmset, ReadsOnlyTheFirstTwoWordLine) {
    const TextCase cases[] = {
        {"space, two tabs, 1", "System-wide power settings:\n SleepDisabled\t\t1\nsleep 1", true},
        {"zero", "System-wide power settings:\n SleepDisabled\t\t0", false},
        {"other value stops the search", " SleepDisabled\t2\n SleepDisabled\t1", std::nullopt},
        {"three words skipped", " SleepDisabled 1 x\n SleepDisabled 0", false},
        {"only three-word lines", " SleepDisabled 1 x", std::nullopt},
        {"no such word", "System-wide power settings:\n standby 1", std::nullopt},
        {"name must be whole word", " XSleepDisabled 1\n SleepDisabled 1", true},
        {"empty lines between", "\n\n SleepDisabled 1\n\n", true},
        {"carriage return is part of the word", " SleepDisabled 1\r", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sleepDisabledFromPmset(c.text), c.expected) << c.what;
}

// The name must match with its quotes, and only Yes and No are values. A matching line without a
// value is passed over, but one with an unknown value ends the search. Everything after the
// separating equals sign is the value, so "Yes=No" is neither.
TEST(RegistryFlag, MatchesQuotedNameAnywhereInTheTree) {
    const TextCase cases[] = {
        {"bars and spaces", "+-o Root\n  | |   \"AppleClamshellState\" = Yes\n", true},
        {"no", "  \"AppleClamshellState\" = No", false},
        {"trailing blanks", "\"AppleClamshellState\" =  Yes \t ", true},
        {"numeric value", "\"AppleClamshellState\" = 1", std::nullopt},
        {"first match decides", "\"AppleClamshellState\" = 1\n\"AppleClamshellState\" = Yes", std::nullopt},
        {"longer name", "\"XAppleClamshellState\" = Yes", std::nullopt},
        {"unquoted name", "AppleClamshellState = Yes", std::nullopt},
        {"no value skipped", "\"AppleClamshellState\" =\n\"AppleClamshellState\" = No", false},
        {"further equals kept on the right", "\"AppleClamshellState\" = Yes=No", std::nullopt},
        {"leading equals skipped", "=\"AppleClamshellState\" = Yes", true},
        {"absent", "\"Other\" = Yes", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(registryFlag(c.text, "AppleClamshellState"), c.expected) << c.what;
    EXPECT_EQ(registryFlag("  \"SleepDisabled\" = 1", "SleepDisabled"), std::nullopt);
    EXPECT_EQ(registryFlag("\"\" = Yes", ""), true);
}

// The registry flag decides whenever it is there. Without it, a listing that does not mention the
// setting means false, while an empty listing proves nothing and gives no value.
TEST(SleepDisabledFallback, PrefersTheRegistryThenTheListingHeader) {
    const std::string header = "System-wide power settings:\n standby 1";
    EXPECT_EQ(sleepDisabledFallback(header, "\"AppleClamshellState\" = No"), false);
    EXPECT_EQ(sleepDisabledFallback("", "\"AppleClamshellState\" = No"), std::nullopt);
    EXPECT_EQ(sleepDisabledFallback(header, "\"SleepDisabled\" = Yes"), true);
    EXPECT_EQ(sleepDisabledFallback("", "\"SleepDisabled\" = No"), false);
}

// The first value of Lid is the shut state, without which there is no reading. The second says
// whether closing causes sleep and is true when the registry does not mention it.
TEST(LidFromRegistry, NeedsTheStateAndAssumesClosingSleeps) {
    EXPECT_EQ(lidFromRegistry("\"AppleClamshellState\" = No"), (Lid{false, true}));
    EXPECT_EQ(lidFromRegistry("\"AppleClamshellState\" = Yes\n\"AppleClamshellCausesSleep\" = No"),
              (Lid{true, false}));
    EXPECT_EQ(lidFromRegistry("\"AppleClamshellCausesSleep\" = No"), std::nullopt);
    EXPECT_EQ(lidFromRegistry("\"AppleClamshellState\" = maybe"), std::nullopt);
}

// A closing needs two known readings, open and then shut. A first reading that finds the lid shut
// is therefore not a closing, nor is a change from open to unknown.
TEST(LidTransitions, CompareOnlyKnownLids) {
    const std::optional<Lid> open = Lid{false, true};
    const std::optional<Lid> shut = Lid{true, true};
    const std::optional<Lid> shutAwake = Lid{true, false};
    const std::optional<Lid> unknown;
    struct Case {
        std::optional<Lid> previous, next;
        bool justClosed, darkenAlone, darkenWithExternal;
    } cases[] = {
        {open, shut, true, true, false},      {open, shutAwake, true, true, false},
        {shut, shut, false, false, false},    {unknown, shut, false, false, false},
        {open, unknown, false, false, false}, {shut, open, false, false, false},
        {open, open, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lidJustClosed(c.previous, c.next), c.justClosed);
        // The last argument tells whether an external display is in use. If so, closing the lid
        // never darkens in these cases; if not, the answer equals lidJustClosed, whether or not
        // closing causes sleep.
        EXPECT_EQ(darkenOnClose(c.previous, c.next, false), c.darkenAlone);
        EXPECT_EQ(darkenOnClose(c.previous, c.next, true), c.darkenWithExternal);
    }
    EXPECT_TRUE(lidShutAndSleeps(shut));
    EXPECT_FALSE(lidShutAndSleeps(shutAwake));
    EXPECT_FALSE(lidShutAndSleeps(open));
    EXPECT_FALSE(lidShutAndSleeps(unknown));
}

} // namespace
} // namespace owl
