// A systemd-inhibit stand-in for the pmset helper's process tests, a program of its own so that its
// command line is exactly the one it was started with, as the real one's is. Beside itself it
// records its arguments ("inhibit.args") and pid ("inhibit.pid"); it fails as logind's refusal does
// when the folder holds "refuse", and as a bus that never answers when it holds "time-out"; when it holds
// "signal-caller", it first sends the process named in "caller.pid" a job-control stop and then SIGTERM, as
// sudo relays them. Otherwise it waits until ended, as the real one waits on its command. A command other
// than the holder's wait (a trial that ends at once) is recorded in "probe.args" instead and run, as the real
// one runs it.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const std::filesystem::path dir = std::filesystem::path(argv[0]).parent_path();
    int command = 1;
    while (command < argc && std::string(argv[command]).rfind("--", 0) == 0) {
        ++command;
    }
    const bool probe = command < argc && std::string(argv[command]) != "/usr/bin/sleep";
    {
        std::ofstream args(dir / (probe ? "probe.args" : "inhibit.args"));
        for (int i = 1; i < argc; ++i) {
            args << argv[i] << '\n';
        }
    }
    if (std::filesystem::exists(dir / "refuse")) {
        std::fputs("Failed to inhibit: Access denied\n", stderr);
        return 1;
    }
    if (std::filesystem::exists(dir / "time-out")) {
        std::fputs("Failed to inhibit: Connection timed out\n", stderr);
        return 1;
    }
    if (probe) {
        ::execv(argv[command], argv + command);
        return 127;
    }
    if (std::filesystem::exists(dir / "signal-caller")) {
        pid_t caller = 0;
        std::ifstream(dir / "caller.pid") >> caller;
        if (caller > 1) {
            ::kill(caller, SIGTSTP);
            ::kill(caller, SIGTERM);
        }
    }
    {
        std::ofstream(dir / "inhibit.pid.tmp") << ::getpid() << '\n';
        std::filesystem::rename(dir / "inhibit.pid.tmp", dir / "inhibit.pid");
    }
    for (;;) {
        ::pause();
    }
}
