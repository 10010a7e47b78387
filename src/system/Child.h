#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace owl {

// Which of a child's streams go into its output pipe; the other one, if any, goes to /dev/null.
enum class Capture { outputAndError, errorOnly };

// What to start: an executable by path with its arguments, never through a shell.
struct ChildLaunch {
    std::string path;
    std::vector<std::string> arguments = {};
    // "NAME=value" entries; absent inherits this process's environment.
    std::optional<std::vector<std::string>> environment = std::nullopt;
    // Absent inherits this process's current folder.
    std::optional<std::string> workingDirectory = std::nullopt;
    Capture capture = Capture::outputAndError;
};

// A started child: its pid and the reading end of its output pipe, or the launch error.
struct StartedChild {
    pid_t pid = -1;
    int output = -1; // close-on-exec; the caller reads and closes it
    int error = 0;   // errno of a failed launch
    bool started() const { return pid > 0; }
};

// Starts a child with default signal handling and an empty signal mask. Standard input is inherited.
// The pipe is close-on-exec, so children started at the same time from other threads never hold
// each other's pipes open.
StartedChild startChild(const ChildLaunch& launch);

// Reads fd until end of file, then closes it.
std::string readToEnd(int fd);

// Waits for pid to end and reaps it; the raw wait status, absent when the child was already reaped
// elsewhere (SIGCHLD ignored).
std::optional<int> waitForChild(pid_t pid);

// The exit status of a child that exited, 128 + the signal number of one that a signal ended.
int exitStatusOf(int waitStatus);

// This process's environment with the given variables set (replacing any of the same name).
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes);

} // namespace owl
