#include "linux/IdleInhibitor.h"

#include "base/Names.h"
#include "base/Text.h"
#include "linux/DetachedProcess.h"
#include "system/Log.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace owl {

IdleInhibitor::IdleInhibitor(std::string systemdInhibit) : tool_(std::move(systemdInhibit)) {}

IdleInhibitor::~IdleInhibitor() {
    release();
}

std::string IdleInhibitor::name() const {
    return "logind's idle lock";
}

void IdleInhibitor::take(Answer answer) {
    if (holding()) {
        answer(true, {});
        return;
    }
    std::vector<std::string> args = {tool_,
                                     "--what=idle",
                                     "--mode=block",
                                     "--who=" + std::string(Names::display),
                                     "--why=" + std::string(keepingScreenOnWhy),
                                     "/usr/bin/sleep",
                                     "infinity"};
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    // Every signal stays blocked from the fork until the child has let go of the app's handlers: one
    // arriving in between would run them in the child, writing to the app's own signal pipe.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec.
        for (int signo = 1; signo < NSIG; ++signo) {
            ::signal(signo, SIG_DFL);
        }
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        // Nothing else the app holds (sockets, the log, locks) goes with it.
        ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) {
        answer(false, "no child: " + errorText(forkError));
        return;
    }
    child_ = pid;
    answer(true, {});
}

bool IdleInhibitor::holding() {
    if (child_ <= 0) {
        return false;
    }
    int status = 0;
    if (::waitpid(child_, &status, WNOHANG) == child_) {
        log("screen: the idle inhibitor ended (" +
            (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                               : "signal " + std::to_string(WTERMSIG(status))) +
            "), the screen may turn off");
        child_ = -1;
        return false;
    }
    return true;
}

void IdleInhibitor::release() {
    if (child_ <= 0) {
        return;
    }
    // The group: systemd-inhibit and the sleep it runs; one that ignores SIGTERM gets SIGKILL, and
    // the app never waits for it longer than that.
    const pid_t child = child_;
    const bool ended =
        endProcessGroup(child, child, [child] { return ::waitpid(child, nullptr, WNOHANG) == child; });
    if (!ended) {
        log("screen: the idle inhibitor (pid " + std::to_string(child) + ") did not end, left behind");
    }
    child_ = -1;
}

} // namespace owl
