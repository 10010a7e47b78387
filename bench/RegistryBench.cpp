// The lid read from a 4 KiB registry listing, as every poll does.
#include "logic/PmsetParsing.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Registry-style lines until the text is 4 KiB, the lid properties near the end.
std::string listing() {
    std::string text = "+-o AppleACPIPlatformExpert  <class IOPlatformExpertDevice, id 0x100000110>\n  {\n";
    for (int i = 0; text.size() < 4096 - 160; ++i)
        text += "    | |   \"IOPlatformProperty" + std::to_string(i) + "\" = <\"some value 0x" +
                std::to_string(i * 7919) + "\">\n";
    text += "    | |   \"AppleClamshellCausesSleep\" = Yes\n    | |   \"AppleClamshellState\" = No\n  }\n";
    return text;
}

void BM_LidFromRegistry(benchmark::State& state) {
    const std::string text = listing();
    for (auto _ : state)
        benchmark::DoNotOptimize(owl::lidFromRegistry(text));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LidFromRegistry)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
