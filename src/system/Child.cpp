/*
 * Starts a process with posix_spawn and gathers its output through a pipe, then its wait status
 * and an exit number in the shell's style. A caller describes the launch, starts the child, reads
 * the returned descriptor to its end and then reaps the pid. Reading comes before waiting because
 * a child that has filled the pipe blocks until someone drains it. Nothing is kept between calls.
 */
#include "system/Child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace owl {

namespace {

// The result points into texts, so that vector must stay alive and unchanged until the spawn call
// returns. The closing null marks the end of argv or envp.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    list.reserve(texts.size() + 1);
    for (auto& text : texts) {
        list.push_back(text.data());
    }
    list.push_back(nullptr);
    return list;
}

// Frees the spawn attributes and file actions however startChild returns.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

StartedChild startChild(const ChildLaunch& launch) {
    StartedChild child;
    int pipeEnds[2];
#ifdef __APPLE__
    if (::pipe(pipeEnds) != 0) {
        child.error = errno;
        return child;
    }
    ::fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(pipeEnds[1], F_SETFD, FD_CLOEXEC);
#else
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        child.error = errno;
        return child;
    }
#endif

    SpawnSetup setup;
    // A parent that ignores SIGPIPE or blocks signals in its worker threads must not pass that on.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    // The mask and the default signals set above are ignored unless these flags name them.
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    if (launch.capture == Capture::errorOnly) {
        posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        // The copy made by dup2 is not close-on-exec, so the child keeps the pipe as its standard
        // stream while the original descriptors close at exec.
        posix_spawn_file_actions_adddup2(&setup.actions, pipeEnds[1], STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&setup.actions, pipeEnds[1], STDERR_FILENO);
    if (launch.workingDirectory) {
        posix_spawn_file_actions_addchdir_np(&setup.actions, launch.workingDirectory->c_str());
    }

    // The path doubles as argv[0]: "/bin/echo" with the argument "a" becomes "/bin/echo", "a",
    // null.
    std::vector<std::string> argText{launch.path};
    argText.insert(argText.end(), launch.arguments.begin(), launch.arguments.end());
    auto argv = pointers(argText);
    std::vector<std::string> envText;
    std::vector<char*> envp;
    if (launch.environment) {
        envText = *launch.environment;
        envp = pointers(envText);
    }

    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, launch.path.c_str(), &setup.actions, &setup.attributes, argv.data(),
                                     launch.environment ? envp.data() : environ);
    ::close(pipeEnds[1]);
    // This process's writing end had to be closed first, or readToEnd would wait for an end of
    // file that never comes. posix_spawn returns its error number instead of setting errno.
    if (failed != 0) {
        ::close(pipeEnds[0]);
        child.error = failed;
        return child;
    }
    child.pid = pid;
    child.output = pipeEnds[0];
    return child;
}

std::string readToEnd(int fd) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            // Only n bytes are valid, and they may include zero bytes, so the length is passed
            // explicitly.
            bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fd);
    return bytes;
}

std::optional<int> waitForChild(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
    return status;
}

int exitStatusOf(int waitStatus) {
    // A child ended by SIGTERM (15) gives 143; one that exited with 3 gives 3.
    if (WIFSIGNALED(waitStatus)) {
        return 128 + WTERMSIG(waitStatus);
    }
    return WEXITSTATUS(waitStatus);
}

std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> entries;
    // Inherited entries that are about to change are left out here and appended below, so
    // PATH=/bin with a change of PATH to /x leaves just PATH=/x. An entry without "=" counts as a
    // name in full.
    for (char** e = environ; *e != nullptr; ++e) {
        std::string_view entry = *e;
        const auto eq = entry.find('=');
        const std::string name(entry.substr(0, eq));
        if (!changes.contains(name)) {
            entries.emplace_back(entry);
        }
    }
    for (const auto& [name, value] : changes) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

} // namespace owl
