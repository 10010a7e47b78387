#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace owl {

// A process started by startDetached: its pid, or the reason it could not start.
struct Detached {
    pid_t pid = -1;
    std::string error;
};

// Starts argv (argv[0] an absolute path) fully detached from the caller: a double fork into a new
// session, so it is nobody's child here and has no terminal; in "/", signals reset, standard input and
// output on /dev/null, standard error appended to errorFd, no other descriptor inherited.
Detached startDetached(const std::vector<std::string>& argv, int errorFd);

// Ends pid together with its process group (the group only when it is neither init's nor ours): SIGTERM,
// then SIGKILL after two seconds. True once gone() holds.
bool endProcessGroup(pid_t pid, pid_t group, const std::function<bool()>& gone);

} // namespace owl
