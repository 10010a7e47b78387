#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace owl {

// Jobs that asked the app to wait for them before it lets the machine sleep (`owlstay wait-sleep --
// CMD`): one small JSON file per job in the support folder's "checkpoints", named after its pid. A
// job counts while its process runs, told apart from a later one with the same pid by its start
// time; a file whose process has gone counts for nothing and is removed.
namespace Checkpoints {

struct Checkpoint {
    std::int64_t pid = 0;
    std::uint64_t start = 0; // clock ticks since boot, as /proc gives it; 0 where unknown
    std::string name;

    bool operator==(const Checkpoint&) const = default;
};

// How long the app waits for them at most, as for the before-sleep script.
inline constexpr double longestWait = 60;

std::string folderOf(const std::string& support);

// The start time of process pid; absent when it has ended, also when nobody has reaped it yet (or
// there is no /proc).
std::optional<std::uint64_t> startTimeOf(std::int64_t pid);

// Registers checkpoint (one rename); gives the error text.
std::optional<std::string> add(const std::string& support, const Checkpoint& checkpoint);
void remove(const std::string& support, std::int64_t pid);

// The registered jobs that still run, by pid.
std::vector<Checkpoint> live(const std::string& support);

// Waits until no registered job runs or limit seconds have passed, looking every tenth of a second
// (sleep is given seconds; now is a monotonic clock); the jobs still running at the end.
std::vector<Checkpoint> waitFor(const std::string& support, double limit, const std::function<double()>& now,
                                const std::function<void(double)>& sleep);

} // namespace Checkpoints

} // namespace owl
