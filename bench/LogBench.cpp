// One event-log line: stamp, open, append, close.
#include "system/Log.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Times LogFile::write with one fixed message, in a temporary folder made and removed outside the
// timed loop; each call takes a fresh clock reading, so that small cost is in the figure too.
static void BM_LogLine(benchmark::State& state) {
    char pattern[] = "/tmp/owl-bench-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const owl::LogFile file(folder + "/Owlstay.log", false);
    const std::string message = "timer: disablesleep -> 0 (Timer ended, 2h 5m)";
    for (auto _ : state) {
        file.write(message, std::chrono::system_clock::now());
    }
    std::remove((folder + "/Owlstay.log").c_str());
    std::remove(folder.c_str());
}
BENCHMARK(BM_LogLine)->Repetitions(5)->ReportAggregatesOnly(true);
