/*
 * Runs a program to its end without a shell, gathers what it prints through one pipe, and folds
 * the way it ended into a single number.
 */
#include "linux/command/Spawn.h"

#include "base/Text.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace owl::command {

Ran spawnAndWait(const std::string& program, const std::vector<std::string>& arguments) {
    Ran ran;
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the program; the copies made on 1 and
    // 2 below don't carry that flag, so they stay open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        ran.output = program + ": " + errorText(errno);
        return ran;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // A signal ignored here would stay ignored in the program, so these go back to their default
    // action.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        // posix_spawn returns its error number, so errno is not consulted.
        ran.output = program + ": " + errorText(spawned);
        return ran;
    }
    char buffer[4096];
    // End of file comes only once every copy of the write end is closed, hence the parent closes
    // its own first. Reading before waitpid keeps a talkative child from blocking on a full pipe.
    for (;;) {
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        // A helper says a line or two; a flood is cut, never kept.
        if (ran.output.size() < 64 * 1024) {
            // The size is tested before appending, so the output can pass 65536 bytes by at most
            // 4095.
            ran.output.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(pipeFds[0]);
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    // A child ended by SIGTERM (15) gives 143.
    ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    while (!ran.output.empty() && ran.output.back() == '\n') {
        ran.output.pop_back();
    }
    return ran;
}

} // namespace owl::command
