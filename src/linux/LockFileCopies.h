#pragma once

#include "platform/RunningCopies.h"

#include <string>

namespace owl {

// Running copies through a lock file per bundle identifier, "<folder>/<bundleID>.lock": the running
// copy holds an exclusive lock on it for its lifetime and has written its pid into it. The lock
// ends with the process, however it ends, so a crashed copy never blocks a new one.
class LockFileCopies final : public RunningCopies {
public:
    explicit LockFileCopies(std::string folder);
    ~LockFileCopies() override;
    LockFileCopies(const LockFileCopies&) = delete;
    LockFileCopies& operator=(const LockFileCopies&) = delete;

    std::vector<RunningCopy> running(std::string_view bundleID) override;

private:
    std::string folder_;
    int held_ = -1;
};

} // namespace owl
