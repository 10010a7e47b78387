#pragma once

#include "platform/Processes.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct __dirstream;

namespace owl {

// The user's processes from /proc (under a fixture root in tests), with no child. It reads only what
// it has not seen: a new process twice (once more on the next call, as it may not have run its
// program yet), and a few known ones again each call, so a process that runs another program in its
// place (exec) is seen within minutes. Listing /proc costs more than the rest of a poll, so it is
// listed only when /proc/loadavg cannot account for what changed: its last pid says which tasks were
// made since the last call, and where the task count grew by exactly those still alive, none of the
// known ones ended. Short-lived commands, a busy desktop's usual traffic, then cost a look at a few
// pids. On the kernel's own /proc, each of the user's processes is watched through a pidfd, so which
// of them ended is one poll() for all of them instead of a look at each folder. Not thread-safe: one
// caller.
class ProcProcesses final : public ProcessList {
public:
    ProcProcesses(std::string root, uid_t user);
    ~ProcProcesses() override;
    ProcProcesses(const ProcProcesses&) = delete;
    ProcProcesses& operator=(const ProcProcesses&) = delete;
    std::shared_ptr<const std::vector<ProcessSeen>> ownProcesses() override;

    // How often /proc has been listed, against the calls made: what following the pids saved.
    std::uint64_t listings() const { return listings_; }
    std::uint64_t calls() const { return call_; }

    // Known processes read again at each call.
    static constexpr std::size_t checkedAgainEachCall = 2;
    // More new pids than this since the last call and /proc is listed instead of looked at pid by pid.
    static constexpr long followedAtMost = 64;
    // As many where a pidfd tells a process from a thread in one call.
    static constexpr long followedAtMostByPidfd = 256;
    // Rounds of looking at the pids made while the last ones were looked at, before /proc is listed.
    static constexpr int followedRounds = 4;
    // Listed at least every so many calls all the same, which drops the other users' tasks that ended
    // meanwhile (only the user's own are looked after between listings).
    static constexpr std::uint64_t listedAtLeastEvery = 60;
    // At most so many processes watched through a pidfd (and never more than half the descriptors the
    // process may open); the rest are looked at folder by folder.
    static constexpr std::size_t watchedAtMost = 512;

    // How many of the user's processes are watched through a pidfd now.
    std::size_t watched() const { return watched_; }

private:
    // A pidfd, closed with the process's entry, and counted among those open.
    struct Watch {
        int fd = -1;
        std::size_t* open = nullptr;
        Watch() = default;
        Watch(Watch&& other) noexcept
            : fd(std::exchange(other.fd, -1)), open(std::exchange(other.open, nullptr)) {}
        Watch& operator=(Watch&&) = delete;
        ~Watch();
    };
    struct Known {
        ProcessSeen seen;
        Watch exit;
        bool own = false;
        bool confirmed = false;     // read on two calls
        std::uint64_t readAt = 0;   // the call that last read it
        std::uint64_t firstAt = 0;  // the call that first read it
        std::uint64_t listedAt = 0; // the call that last found its folder
    };
    // Opens /proc and tells whether it is the kernel's; false when it cannot be opened.
    bool openProc();
    // Reads pid's name, owner and, when new or renamed, command line; false when it has ended.
    bool read(int pid, Known& known, bool fresh);
    // Watches one of the user's processes through a pidfd where it can; false when it has ended.
    bool watch(int pid, Known& known);

    std::string proc_;
    uid_t user_;
    __dirstream* folder_ = nullptr;
    // This /proc is the kernel's, of this process's pid namespace: its pids are the ones pidfds name.
    bool kernels_ = false;
    int loadavg_ = -1;          // the kernel's loadavg, kept open
    std::size_t watchable_ = 0; // how many pidfds may be open at once
    std::size_t watched_ = 0;
    // Reads pid again when it ran another program in its place; false when it has ended.
    void checkAgain();
    struct TaskMark {
        long count = 0;
        long lastPid = 0;
        bool operator==(const TaskMark&) const = default;
    };
    // The tasks' count (threads included) and the last pid, as /proc/loadavg says.
    std::optional<TaskMark> taskMark() const;
    // Lists /proc: every numbered folder, new ones read, those gone dropped.
    void list();
    enum class Followed {
        accounted, // every change is one of the new pids, each looked at
        ended,     // the new pids were looked at, and some task ended besides
        lost,      // too many new pids, the pids wrapped, or /proc kept changing while looked at: list it
    };
    // Looks at the pids made since `before` one by one; `now` becomes the mark they were seen by.
    Followed follow(const TaskMark& before, TaskMark& now);
    // Drops the user's known processes that ended. Which other task ended does not matter:
    // every process made since the last look was among the new pids.
    void dropEndedOwn();
    // Records pid as new and reads it; drops it when it ended meanwhile.
    void add(int pid);
    // Reads again the new ones of an earlier call.
    void confirm();

    std::unordered_map<int, Known> known_;
    std::vector<int> unconfirmed_; // read on one call only, so far
    std::vector<int> rotation_;    // the known ones in the order they are read again
    std::size_t turn_ = 0;
    std::uint64_t call_ = 0;
    std::uint64_t listings_ = 0;
    std::uint64_t listedAt_ = 0; // the call of the last listing
    std::optional<TaskMark> lastMark_;
    bool changed_ = true;
    std::shared_ptr<const std::vector<ProcessSeen>> list_;
};

} // namespace owl
