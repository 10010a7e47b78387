/*
 * Decides which holds are over and predicts when the rest will be. Nothing here reads a clock or
 * keeps state: the caller passes the time and the process test. Ending and predicting share one
 * quiet time, so both agree on when a released hold stops counting.
 */
#include "logic/Holds.h"

#include "base/Names.h"

#include <algorithm>

namespace owl {
namespace {

// A hold's own quiet time of 0 is used as it is, not replaced by the default.
double quietTime(const Hold& hold) {
    return hold.quiet.value_or(Limits::quietFor);
}

std::string quietText(double seconds) {
    const auto whole = static_cast<long long>(seconds);
    // 90 gives "90 seconds" and 600 gives "10 minutes".
    if (whole % 60 != 0)
        return std::to_string(whole) + (whole == 1 ? " second" : " seconds");
    return std::to_string(whole / 60) + (whole == 60 ? " minute" : " minutes");
}

std::optional<std::string> endReason(const Hold& hold, double now, const ProcessTest& isAlive) {
    if (hold.until && now >= *hold.until)
        return "timer ended";
    // Once released, the quiet time stands whatever the process does next.
    if (hold.pid && !hold.released && !isAlive(*hold.pid))
        return "process " + std::to_string(*hold.pid) + " gone";
    // Released at 1000 with a quiet time of 600, the hold ends at 1600 exactly.
    if (hold.released && now - *hold.released >= quietTime(hold))
        return "quiet for " + quietText(quietTime(hold));
    return std::nullopt;
}

} // namespace

HoldSplit splitHolds(const std::vector<Hold>& holds, double now, const ProcessTest& isAlive) {
    HoldSplit split;
    split.alive.reserve(holds.size());
    for (const auto& hold : holds) {
        if (auto reason = endReason(hold, now, isAlive))
            split.ended.push_back({hold, std::move(*reason)});
        else
            split.alive.push_back(hold);
    }
    return split;
}

std::vector<Hold> settledHolds(const std::vector<Hold>& holds, double now) {
    std::vector<Hold> settled;
    std::copy_if(holds.begin(), holds.end(), std::back_inserter(settled),
                 [&](const Hold& hold) { return hold.since <= now - Limits::freshFor; });
    return settled;
}

std::optional<double> holdEnd(const Hold& hold) {
    if (!hold.released)
        return hold.until;
    const double quietEnd = *hold.released + quietTime(hold);
    // The timer still caps the quiet time: released at 1000 with 600 quiet and a timer at 1300, it
    // ends at 1300.
    return hold.until ? std::min(quietEnd, *hold.until) : quietEnd;
}

std::optional<double> expectedEnd(std::optional<double> awakeUntil, const std::vector<Hold>& holds) {
    if (awakeUntil)
        return awakeUntil;
    std::optional<double> latest;
    for (const auto& hold : holds) {
        const auto end = holdEnd(hold);
        // One hold without an end leaves the whole answer open, even one bound to a process.
        if (!end)
            return std::nullopt;
        latest = latest ? std::max(*latest, *end) : *end;
    }
    return latest;
}

} // namespace owl
