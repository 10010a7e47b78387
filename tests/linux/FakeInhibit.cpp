// A stand-in for the holder in the pmset helper's process tests, a program of its own so that its command
// line is exactly the one it was started with, as the real one's is. Beside itself it records its
// arguments ("inhibit.args") and pid ("inhibit.pid"); it fails as logind's refusal does when the folder
// holds "refuse", and as a bus that never answers when it holds "time-out"; when it holds
// "signal-caller", it first sends the process named in "caller.pid" a job-control stop and then SIGTERM, as
// sudo relays them. Otherwise it waits until ended, as the real one holds. The trial (--try) is recorded in
// "probe.args" instead and ends at once, as the real one lets go.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const std::filesystem::path dir = std::filesystem::path(argv[0]).parent_path();
    const bool probe = argc == 2 && std::string(argv[1]) == "--try";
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
        return 0;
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
        // A temporary name of its own: two stand-ins started side by side in one folder must not
        // take each other's file away before renaming it (the second rename then throws).
        const auto staged = dir / ("inhibit.pid." + std::to_string(::getpid()) + ".tmp");
        std::ofstream(staged) << ::getpid() << '\n';
        std::filesystem::rename(staged, dir / "inhibit.pid");
    }
    for (;;) {
        ::pause();
    }
}
