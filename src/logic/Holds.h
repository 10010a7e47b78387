#pragma once

#include "logic/Hold.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace owl {

// A hold that ends at this poll, with the reason for the log line.
struct EndedHold {
    Hold hold;
    std::string reason; // "timer ended", "process 42 gone", "quiet for 10 minutes"

    bool operator==(const EndedHold&) const = default;
};

struct HoldSplit {
    std::vector<Hold> alive;
    std::vector<EndedHold> ended;
};

// Tells whether a process still runs.
using ProcessTest = std::function<bool(std::int64_t pid)>;

// Judges each hold on its own, in order: its timer, then its process, then its quiet time after
// release. The process test is asked only for holds that get that far.
HoldSplit splitHolds(const std::vector<Hold>& holds, double now, const ProcessTest& isAlive);

// The holds at least the fresh time old; younger ones may still be in the middle of being made.
std::vector<Hold> settledHolds(const std::vector<Hold>& holds, double now);

// When the hold ends by itself; absent when it has no end of its own.
std::optional<double> holdEnd(const Hold& hold);

// Until when keeping awake is expected to last: a running timer decides, else the last hold's end;
// absent without holds or when any hold is open-ended.
std::optional<double> expectedEnd(std::optional<double> awakeUntil, const std::vector<Hold>& holds);

} // namespace owl
