/*
 * Runs a program to its end and returns its output and status. runTool puts both of the child's
 * output streams on one pipe, reads until the pipe closes and only then waits, because a child
 * blocked on a full pipe would never exit. If the pipe or the start fails, status stays -1 and
 * output holds the reason.
 */
#include "platform/linux/ToolRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace owl {

ToolResult runTool(const std::string& program, const std::vector<std::string>& arguments) {
    ToolResult result;
    int out[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child; the copies made by dup2
    // stay open there.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        result.output = std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<std::string> argText{program};
    argText.insert(argText.end(), arguments.begin(), arguments.end());
    // These pointers lead into argText, so it must not change until the spawn is done.
    std::vector<char*> argv;
    for (auto& a : argText) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The parent closes its write end right after this; while that stayed open, read would never
    // see the end of the output.
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (failed != 0) {
        ::close(out[0]);
        // posix_spawn returns its error code, so that is used here and not errno.
        result.output = program + ": " + std::strerror(failed);
        return result;
    }
    char buffer[4096];
    for (;;) {
        // Zero means every write end is closed; an interrupted read is tried again, and other
        // errors end the reading.
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0) {
            result.output.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(out[0]);
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    // Exit code 3 gives 3; an end by signal 9 gives 128 + 9 = 137.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return result;
}

} // namespace owl
