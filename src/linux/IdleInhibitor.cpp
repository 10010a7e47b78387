#include "linux/IdleInhibitor.h"

#include "base/Names.h"
#include "base/Text.h"
#include "system/Log.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace owl {

IdleInhibitor::IdleInhibitor(std::string systemdInhibit) : tool_(std::move(systemdInhibit)) {}

IdleInhibitor::~IdleInhibitor() {
    stop();
}

bool IdleInhibitor::keepOn(bool on) {
    if (!on) {
        stop();
        return true;
    }
    if (keepingOn()) {
        return true;
    }
    const std::string who = "--who=" + std::string(Names::display);
    std::vector<std::string> args = {
        tool_,     "--what=idle", "--mode=block", who, "--why=Keeping the screen on", "/usr/bin/sleep",
        "infinity"};
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        log("screen: couldn't keep the screen on: " + errorText(errno));
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls until exec.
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
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    child_ = pid;
    log("screen: kept on while awake (idle inhibitor, pid " + std::to_string(pid) + ")");
    return true;
}

bool IdleInhibitor::keepingOn() const {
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

void IdleInhibitor::stop() {
    if (child_ <= 0) {
        return;
    }
    // The group: systemd-inhibit and the sleep it runs.
    ::kill(-child_, SIGTERM);
    ::kill(child_, SIGTERM);
    while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
    log("screen: no longer kept on");
    child_ = -1;
}

} // namespace owl
