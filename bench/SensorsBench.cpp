// One poll's sensor pass on a notebook's sysfs tree: forecast, external display, thermal state.
#include "linux/LinuxSensors.h"
#include "system/Power.h"
#include "tests/support/SysfsFixtures.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdlib.h>

namespace {

// Times three readings of one sample tree per iteration. Creating and deleting the tree stay
// outside the timed loop, so their file work doesn't count.
void sensorPass(benchmark::State& state) {
    std::string folder = (std::filesystem::temp_directory_path() / "owl-bench-XXXXXX").string();
    // mkdtemp replaces the six X in place, so folder holds the real name from here on.
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    owl::test::writeTree(folder, owl::test::notebookDischarging());
    // Built once, so the figures leave out its construction.
    const owl::LinuxSensors sensors(folder);
    for (auto _ : state) {
        benchmark::DoNotOptimize(owl::Power::forecast(sensors));
        benchmark::DoNotOptimize(owl::externalDisplayOn(sensors));
        benchmark::DoNotOptimize(owl::thermalState(sensors));
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(sensorPass)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
