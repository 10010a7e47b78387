#pragma once

#include "platform/Processes.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <unordered_map>

struct __dirstream;

namespace owl {

// The user's processes from /proc (under a fixture root in tests), with no child. A call lists the
// numbered folders and reads only what it has not seen: a new process twice (once more on the next
// call, as it may not have run its program yet), and a few known ones again each call, so a process
// that runs another program in its place (exec) is seen within minutes. Where /proc/loadavg shows no
// task made and none ended since the last call (the same last pid and count), the folder is not
// listed again. Not thread-safe: one caller.
class ProcProcesses final : public ProcessList {
public:
    ProcProcesses(std::string root, uid_t user);
    ~ProcProcesses() override;
    ProcProcesses(const ProcProcesses&) = delete;
    ProcProcesses& operator=(const ProcProcesses&) = delete;
    std::shared_ptr<const std::vector<ProcessSeen>> ownProcesses() override;

    // Known processes read again at each call.
    static constexpr std::size_t checkedAgainEachCall = 2;

private:
    struct Known {
        ProcessSeen seen;
        bool own = false;
        bool confirmed = false;     // read on two calls
        std::uint64_t readAt = 0;   // the call that last read it
        std::uint64_t listedAt = 0; // the call that last found its folder
    };
    // Reads pid's name, owner and, when new or renamed, command line; false when it has ended.
    bool read(int pid, Known& known, bool fresh);

    std::string proc_;
    uid_t user_;
    __dirstream* folder_ = nullptr;
    // Reads pid again when it ran another program in its place; false when it has ended.
    void checkAgain();
    // The tasks' count and the last pid, as /proc/loadavg says; empty when it cannot be read.
    std::string taskMark() const;

    std::unordered_map<int, Known> known_;
    std::uint64_t call_ = 0;
    std::string lastMark_;
    bool changed_ = true;
    std::shared_ptr<const std::vector<ProcessSeen>> list_;
};

} // namespace owl
