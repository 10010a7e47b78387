/*
 * Several threads start shell children through run() at the same time, and a result whose status
 * or output belongs to another child is counted as wrong.
 */
#include "system/Run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace owl {
namespace {

TEST(RunConcurrency, EachCallerGetsItsOwnChildsStatusAndOutput) {
    constexpr int threads = 6;
    constexpr int rounds = 15;
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &wrong] {
            for (int r = 0; r < rounds; ++r) {
                const std::string id = std::to_string(t) + "-" + std::to_string(r);
                const RunResult result =
                    run("/bin/sh", {"-c", "printf '%s\\n' \"$1\"; echo \"$1\" >&2; exit $2", "sh", id,
                                    std::to_string(r % 4)});
                // Thread 2 in round 7 passes the id 2-7 and must get status 7 % 4 = 3 and the id
                // twice, once from each stream, with the final newline trimmed.
                if (result.status != r % 4 || result.output != id + "\n" + id) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace owl
