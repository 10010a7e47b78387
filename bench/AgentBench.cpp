// The agent interface's hot paths: reading and judging the hold files, writing the status file,
// and the owlstay command's "on" from start to exit.
#include "agent/HoldsStore.h"
#include "agent/Status.h"
#include "logic/Holds.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

// Each of the three benchmarks builds its files in a temporary folder of its own, times one
// operation in the state loop and removes the folder afterwards. The first two call the library
// directly with a fixed time, so their data does not vary with the date. The third starts a real
// child process, which inherits the environment variables set before the loop.
extern char** environ;

namespace {

std::string tempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "owl-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

// No sample has run out at the given now: number 45 began 45 seconds before it, ends 3645 seconds
// after it and is named for pts/5, since 45 % 40 is 5. The pid is this process's own, which exists
// for the whole run.
owl::Hold sampleHold(int i, double now) {
    owl::Hold hold;
    hold.id = "session-" + std::to_string(i);
    hold.name = "agent " + std::to_string(i) + " on pts/" + std::to_string(i % 40);
    hold.pid = ::getpid();
    hold.since = now - i;
    hold.until = now + 3600 + i;
    return hold;
}

void readAndJudgeHolds(benchmark::State& state) {
    const std::string folder = tempFolder();
    const double now = 1'800'000'000;
    for (int i = 0; i < state.range(0); ++i) {
        owl::Holds::write(sampleHold(i, now), folder);
    }
    for (auto _ : state) {
        const auto holds = owl::Holds::readAll(folder);
        auto split = owl::splitHolds(holds, now, owl::Holds::isAlive);
        benchmark::DoNotOptimize(split);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(readAndJudgeHolds)->Arg(1000)->Unit(benchmark::kMillisecond);

void writeStatus(benchmark::State& state) {
    const std::string folder = tempFolder();
    owl::StatusFacts facts;
    facts.now = 1'800'000'000;
    facts.awake = true;
    facts.via = "cli";
    facts.expectedEnd = facts.now + 7200;
    facts.lid = owl::Lid{false, true};
    facts.forecast = owl::Forecast{80, true, false, 125, 14.1, 30.5};
    for (int i = 0; i < 10; ++i) {
        facts.holds.push_back(sampleHold(i, facts.now));
    }
    for (auto _ : state) {
        auto error = owl::Status::write(owl::Status::document(facts), folder, folder + "/status.json");
        benchmark::DoNotOptimize(error);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(writeStatus)->Unit(benchmark::kMicrosecond);

// "owlstay on 2h" with the password-free switch and the helpers stood in for by empty scripts.
void commandOn(benchmark::State& state) {
    const std::string root = tempFolder();
    std::filesystem::create_directories(root + "/tools");
    for (const char* name : {"sudo", "pmset", "defaults", "notifyutil"}) {
        const std::string path = root + "/tools/" + name;
        // The sudo script drops its first argument and runs the rest, so `sudo -n pmset` would run
        // just `pmset`; the other scripts do nothing and exit 0.
        std::ofstream(path) << (std::string(name) == "sudo" ? "#!/bin/sh\nshift\nexec \"$@\"\n"
                                                            : "#!/bin/sh\n");
        ::chmod(path.c_str(), 0755);
    }
    ::setenv("OWL_DRY_SLEEP", "1", 1);
    ::setenv("OWL_DRY_TOOLS", (root + "/tools").c_str(), 1);
    ::setenv("OWL_SUPPORT_DIR", (root + "/support").c_str(), 1);
    std::string script = OWL_COMMAND;
    std::string on = "on";
    std::string duration = "2h";
    char* argv[] = {script.data(), on.data(), duration.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = -1;
        // posix_spawn returns the error number itself, and on failure there is no child to wait
        // for. Breaking out, instead of returning, still reaches the cleanup after the loop.
        if (::posix_spawn(&pid, script.c_str(), &quiet, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the command");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the command failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
    std::filesystem::remove_all(root);
}
// The work happens in the child while this process sits in waitpid, so its own CPU time would say
// little; wall time gives the figure.
BENCHMARK(commandOn)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
