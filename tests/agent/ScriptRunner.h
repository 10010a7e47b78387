#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace owl::test {

// What a finished child printed and how it ended.
struct Finished {
    int status = -1; // exit status; -signal when a signal ended it; -1000 when it did not finish
    std::string out;
    std::string err;
};

// Runs program with arguments to its end, stdin from /dev/null, stdout and stderr into files of
// scratch, the environment changed by changes (absent values remove the variable).
inline Finished runToEnd(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::optional<std::string>>& changes,
                         const std::string& scratch) {
    CStringList envp(environmentWith(changes));
    CStringList argv(commandLine(program, arguments));

    const std::string outPath = scratch + "/stdout";
    const std::string errPath = scratch + "/stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    Finished finished;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return finished;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int raw = 0;
    finished.status = -1000;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, &raw, WNOHANG) == pid) {
            finished.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (finished.status == -1000) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    finished.out = readFile(outPath);
    finished.err = readFile(errPath);
    return finished;
}

} // namespace owl::test
