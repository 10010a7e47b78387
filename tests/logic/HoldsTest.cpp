/*
 * Checks which holds still count, why the others ended and when the remaining ones will end. The
 * rules look at a hold's timer, then its ten quiet minutes after release, then its process. Time
 * and the process test are passed in, so nothing here depends on the clock or on real processes.
 */
#include "logic/Holds.h"

#include <gtest/gtest.h>

#include <set>

namespace owl {
namespace {

constexpr double now = 2'000'000;

// The name repeats the id. The start time comes last because only the settling test varies it.
Hold hold(const char* id, std::optional<std::int64_t> pid = std::nullopt,
          std::optional<double> until = std::nullopt, std::optional<double> released = std::nullopt,
          double since = now - 100) {
    return Hold{id, id, pid, since, until, released};
}

// A reached timer ends a hold whatever else is set. After a release only the quiet time matters,
// so "b" lives on with a dead process. Both limits are inclusive: 600 s of quiet ends a hold,
// 599.9 s does not.
TEST(SplitHolds, FirstRuleDecides) {
    const std::set<std::int64_t> running{10};
    std::vector<std::int64_t> asked;
    const ProcessTest isAlive = [&](std::int64_t pid) {
        asked.push_back(pid);
        return running.count(pid) > 0;
    };
    struct Case {
        const char* what;
        Hold hold;
        std::optional<std::string> reason;
    } cases[] = {
        {"timer at its end beats all", hold("a", 99, now, now - 700), "timer ended"},
        {"a released hold's quiet time outlives its process", hold("b", 99, std::nullopt, now - 300),
         std::nullopt},
        {"quiet exactly ten minutes", hold("c", 99, std::nullopt, now - 600), "quiet for 10 minutes"},
        {"quiet not yet", hold("d", std::nullopt, std::nullopt, now - 599.9), std::nullopt},
        {"process running", hold("e", 10, now + 1), std::nullopt},
        {"open ended", hold("f"), std::nullopt},
        {"negative pid", hold("g", -5), "process -5 gone"},
    };
    std::vector<Hold> holds;
    for (const auto& c : cases)
        holds.push_back(c.hold);

    const auto split = splitHolds(holds, now, isAlive);

    std::vector<Hold> alive;
    std::vector<EndedHold> ended;
    // Both lists keep the order of the input, so they can be rebuilt from the table in one pass.
    for (const auto& c : cases) {
        if (c.reason)
            ended.push_back({c.hold, *c.reason});
        else
            alive.push_back(c.hold);
    }
    EXPECT_EQ(split.alive, alive);
    EXPECT_EQ(split.ended, ended);
    // Only holds that reach the process rule are asked about.
    EXPECT_EQ(asked, (std::vector<std::int64_t>{10, -5}));
}

// A hold is settled from an age of exactly two seconds. The input order is kept, not sorted by
// age.
TEST(SettledHolds, LeavesOutFreshOnes) {
    const std::vector<Hold> holds{hold("old", {}, {}, {}, now - 2), hold("new", {}, {}, {}, now - 1.5),
                                  hold("older", {}, {}, {}, now - 50)};
    const auto settled = settledHolds(holds, now);
    ASSERT_EQ(settled.size(), 2u);
    EXPECT_EQ(settled[0].id, "old");
    EXPECT_EQ(settled[1].id, "older");
}

// The end is the earlier of the timer and release + 600 s: with a timer at now + 300 and a release
// at now it is now + 300. With neither there is no known end.
TEST(HoldEnd, QuietTimeCappedByTimer) {
    EXPECT_EQ(holdEnd(hold("a")), std::nullopt);
    EXPECT_EQ(holdEnd(hold("a", {}, now + 5)), now + 5);
    EXPECT_EQ(holdEnd(hold("a", {}, {}, now)), now + 600);
    EXPECT_EQ(holdEnd(hold("a", {}, now + 300, now)), now + 300);
    EXPECT_EQ(holdEnd(hold("a", {}, now + 900, now)), now + 600);
}

// A given timer wins even when holds end later. Without it the latest hold decides, here max(now +
// 100, now + 600), and a single open-ended hold makes the end unknown.
TEST(ExpectedEnd, TimerThenLatestHold) {
    const std::vector<Hold> ending{hold("a", {}, now + 100), hold("b", {}, {}, now)};
    EXPECT_EQ(expectedEnd(now + 5, ending), now + 5);
    EXPECT_EQ(expectedEnd(now + 5, {hold("open")}), now + 5);
    EXPECT_EQ(expectedEnd(std::nullopt, ending), now + 600);
    EXPECT_EQ(expectedEnd(std::nullopt, {}), std::nullopt);
    EXPECT_EQ(expectedEnd(std::nullopt, {hold("a", {}, now + 100), hold("open")}), std::nullopt);
}

} // namespace
} // namespace owl
