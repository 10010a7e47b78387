/*
 * Checks version ordering and the launch decision that rests on it. The plan depends on whether
 * this copy runs from the applications folder, on which version is installed there, if any, and on
 * how that compares with the running one.
 */
#include "logic/LaunchPlan.h"
#include "logic/Versions.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

// Runs of digits compare as numbers of any length, so 10 beats 9, "03" equals "3" and values too
// big for 64 bits still order correctly. Other characters go by code, and a version that is a
// prefix of another is the lesser.
TEST(CompareVersions, NumericRunsThenCharacterCodes) {
    struct Case {
        const char* a;
        const char* b;
        std::strong_ordering expected;
    } cases[] = {
        {"1.10", "1.9", std::strong_ordering::greater},
        {"1.3", "1.3.3", std::strong_ordering::less},
        {"1.3.3", "1.3.3", std::strong_ordering::equal},
        {"1.03", "1.3", std::strong_ordering::equal},
        {"2", "10", std::strong_ordering::less},
        {"1.3b", "1.3a", std::strong_ordering::greater},
        {"1.3", "1.3b", std::strong_ordering::less},
        {"99999999999999999999999", "99999999999999999999998", std::strong_ordering::greater},
        {"100000000000000000000000", "99999999999999999999999", std::strong_ordering::greater},
        {"", "0", std::strong_ordering::less},
        {"\xC3\xA9", "z", std::strong_ordering::greater},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Swapping the arguments must turn the result round. Comparing 0 with an ordering reverses
        // it and leaves equal as it is.
        EXPECT_EQ(compareVersions(c.b, c.a), 0 <=> (c.expected <=> 0)) << c.b << " vs " << c.a;
    }
}

// An equal or newer installed copy is handed over to, and an older one is offered the update. An
// empty installed version compares as older.
TEST(LaunchPlan, FromWhereThisCopyRunsAndWhatIsInstalled) {
    struct Case {
        bool inApplications;
        std::optional<std::string> installed;
        LaunchPlan expected;
    } cases[] = {
        {true, "1.0", LaunchPlan::stay()},
        {true, std::nullopt, LaunchPlan::stay()},
        {false, std::nullopt, LaunchPlan::offerInstall()},
        {false, "1.3", LaunchPlan::offerUpdate("1.3")},
        {false, "1.3.3", LaunchPlan::handOff()},
        {false, "1.4", LaunchPlan::handOff()},
        {false, "", LaunchPlan::offerUpdate("")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(launchPlan(c.inApplications, c.installed, "1.3.3"), c.expected);
    // As plain text "1.10" would sort below "1.9" and wrongly lead to an update offer.
    EXPECT_EQ(launchPlan(false, "1.10", "1.9"), LaunchPlan::handOff());
    // Holds only while the build's version compares above 1.3.2.
    EXPECT_EQ(launchPlan(false, "1.3.2"), LaunchPlan::offerUpdate("1.3.2")); // this build's own version
    // The version carried by an offer takes part in equality, so the table above checks it too.
    EXPECT_NE(LaunchPlan::offerUpdate("1.2"), LaunchPlan::offerUpdate("1.3"));
}

} // namespace
} // namespace owl
