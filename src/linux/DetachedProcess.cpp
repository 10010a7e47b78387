/*
 * Starts a program that is no child of the caller, and ends such a process with its group.
 * startDetached forks twice: the middle child opens a new session, forks the grandchild, sends its
 * pid through one pipe and exits, while the grandchild execs and uses a second pipe only to send
 * errno when that fails. The caller reaps the middle child, then reads the pid pipe and the exec
 * pipe in that order, so it returns once exec has worked or failed. endProcessGroup polls a test
 * given by its caller, because a process that is not a child cannot be waited for.
 */
#include "linux/DetachedProcess.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace owl {

namespace {

// True only when all size bytes arrived. End of file counts as false, which is how startDetached
// sees a successful exec: close-on-exec shuts the last write end without a byte sent.
bool readAll(int fd, void* data, size_t size) {
    auto* bytes = static_cast<char*>(data);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, bytes + got, size - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

void writeAll(int fd, const void* data, size_t size) {
    while (::write(fd, data, size) < 0 && errno == EINTR) {
    }
}

// In the grandchild: becomes the detached process or reports why exec failed.
[[noreturn]] void becomeDetached(char* const* argv, int nullFd, int errorFd, int execPipe) {
    ::dup2(nullFd, 0);
    ::dup2(nullFd, 1);
    ::dup2(errorFd, 2);
    if (::chdir("/") != 0) {
        // "/" always exists; carry on from wherever we are.
    }
    ::umask(022);
    // The caller's handlers go before any signal may arrive (all are blocked since the fork).
    for (int signo = 1; signo < NSIG; ++signo) {
        ::signal(signo, SIG_DFL);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Every other descriptor, the exec pipe included, closes on exec.
    ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execv(argv[0], argv);
    // Copied at once, since the write that follows may change errno.
    const int error = errno;
    writeAll(execPipe, &error, sizeof error);
    ::_exit(127);
}

} // namespace

Detached startDetached(const std::vector<std::string>& argv, int errorFd) {
    Detached result;
    // execv wants mutable char pointers, so raw points into this copy, which must stay unchanged
    // afterwards. Both are built before the fork, because allocating in the child of a threaded
    // process could hang on a lock another thread held.
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (auto& a : args) {
        raw.push_back(a.data());
    }
    raw.push_back(nullptr);

    int pidPipe[2];
    int execPipe[2];
    const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nullFd < 0 || ::pipe2(pidPipe, O_CLOEXEC) != 0) {
        result.error = std::string("cannot prepare the process: ") + std::strerror(errno);
        return result;
    }
    if (::pipe2(execPipe, O_CLOEXEC) != 0) {
        result.error = std::string("cannot prepare the process: ") + std::strerror(errno);
        ::close(pidPipe[0]);
        ::close(pidPipe[1]);
        ::close(nullFd);
        return result;
    }
    // Blocked from the fork on: a signal in between would run the caller's handlers in the children.
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t first = ::fork();
    if (first == 0) {
        ::close(pidPipe[0]);
        ::close(execPipe[0]);
        ::setsid();
        const pid_t second = ::fork();
        if (second == 0) {
            ::close(pidPipe[1]);
            becomeDetached(raw.data(), nullFd, errorFd, execPipe[1]);
        }
        writeAll(pidPipe[1], &second, sizeof second);
        ::_exit(second > 0 ? 0 : 1);
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(pidPipe[1]);
    ::close(execPipe[1]);
    ::close(nullFd);
    if (first < 0) {
        result.error = std::string("cannot fork: ") + std::strerror(forkError);
    } else {
        // The middle child exits right after its own fork, so this wait is short, and it leaves no
        // zombie.
        while (::waitpid(first, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_t second = -1;
        int execError = 0;
        // A failed second fork arrives here as -1, written by the middle child like a real pid.
        if (!readAll(pidPipe[0], &second, sizeof second) || second <= 0) {
            result.error = "cannot fork the detached process";
        } else if (readAll(execPipe[0], &execError, sizeof execError)) {
            result.error = "cannot run " + argv.front() + ": " + std::strerror(execError);
        } else {
            result.pid = second;
        }
    }
    ::close(pidPipe[0]);
    ::close(execPipe[0]);
    return result;
}

bool endProcessGroup(pid_t pid, pid_t group, const std::function<bool()>& gone) {
    // kill takes a negative number as a group, and -1 as every process it may signal, so a group
    // of 1 or less must never get there. Our own group is left out because the signal would hit
    // the caller too.
    const bool ownGroup = group > 1 && group != ::getpgrp();
    const auto signal = [&](int signo) {
        ::kill(pid, signo);
        if (ownGroup) {
            ::kill(-group, signo);
        }
    };
    const auto waitGone = [&](std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!gone()) {
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    };
    signal(SIGTERM);
    if (waitGone(std::chrono::seconds(2))) {
        return true;
    }
    signal(SIGKILL);
    // With the two seconds above, the caller is held for about three seconds at worst.
    return waitGone(std::chrono::seconds(1));
}

} // namespace owl
