// One poll's judgement of 1,000 holds: which stay alive, and until when they keep the machine awake.
#include "logic/Holds.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr double now = 1'800'000'000;

// A mix like a busy machine's: timed, process-bound, released and open-ended holds.
std::vector<owl::Hold> holds(int count) {
    std::vector<owl::Hold> list;
    for (int i = 0; i < count; ++i) {
        owl::Hold hold;
        hold.id = "session-" + std::to_string(i);
        hold.name = "agent " + std::to_string(i);
        hold.since = now - 3600 + i;
        if (i % 2 == 0)
            hold.pid = 1000 + i;
        if (i % 3 == 0)
            hold.until = now + 60 * (i % 50) - 600;
        if (i % 5 == 0)
            hold.released = now - i;
        list.push_back(std::move(hold));
    }
    return list;
}

void BM_SplitHoldsAndExpectedEnd(benchmark::State& state) {
    const auto list = holds(static_cast<int>(state.range(0)));
    const owl::ProcessTest isAlive = [](std::int64_t pid) { return pid % 7 != 0; };
    for (auto _ : state) {
        const auto split = owl::splitHolds(list, now, isAlive);
        benchmark::DoNotOptimize(owl::expectedEnd(std::nullopt, split.alive));
        benchmark::DoNotOptimize(split);
    }
}
BENCHMARK(BM_SplitHoldsAndExpectedEnd)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
