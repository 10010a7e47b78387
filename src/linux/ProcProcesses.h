#pragma once

#include "platform/Processes.h"

#include <sys/types.h>

#include <string>

namespace owl {

// The user's processes from /proc (under a fixture root in tests): each numbered folder owned by the
// user, its comm and its cmdline. One pass a call, no child; a process that ends meanwhile is left out.
class ProcProcesses final : public ProcessList {
public:
    explicit ProcProcesses(std::string root, uid_t user);
    std::optional<std::vector<ProcessSeen>> ownProcesses() override;

private:
    std::string proc_;
    uid_t user_;
};

} // namespace owl
