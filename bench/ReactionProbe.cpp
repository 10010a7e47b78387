// Times the owlstay command against a running app: how long `on 2h` and `off` take to return, and
// how long until the app has rewritten the status file with the changed hold. Run by
// bench/reaction.sh, which starts the app in test mode and sets the environment both share. With
// a FLOOR command line, each round also times it right after `on` and `off`, and the report gives
// the medians side by side as ratios (the budget: `on 2h` within 1.2x of systemd-inhibit).
//
//   bench_reaction COMMAND STATUS_FILE [ROUNDS [FLOOR [ARG...]]]
//
// The child's end is seen through a pidfd and the status file through inotify, so nothing spins
// on the two cores the command and the app need.
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Runs `on 2h` and `off` in turn, one command at a time, and collects wall time, CPU time and
// reaction time in separate lists for the two verbs. runRound does the measuring: it remembers the
// holds, sets up the watch, starts the command, then waits for both the exit and a changed holds
// list. main drops the figures of failed commands, pauses between commands and prints medians and
// maxima against budgets at the end. The rounds depend on each other, since `off` needs the hold
// that `on` made to have something to change.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The holds the status file lists, or null when it is missing or unreadable.
nlohmann::json holdsIn(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a parse error gives a discarded value instead of a throw. The
    // empty text left by a missing file ends up there too.
    const auto document = nlohmann::json::parse(text.str(), nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("holds")) {
        return nullptr;
    }
    return document["holds"];
}

struct Round {
    std::string verb;
    // The -1 stays when the command never started or had to be killed, so main counts those rounds
    // as failures along with non-zero exits.
    int status = -1;
    double commandMs = -1;
    double cpuMs = -1;                // user and system time of the command and every process it waited for
    std::optional<double> reactionMs; // from the command's return; negative when the app was first
    std::string errors;
};

Round runRound(const std::string& command, const std::vector<std::string>& arguments,
               const std::string& statusFile, const std::string& scratch) {
    Round round;
    round.verb = arguments.front();
    const auto folder = std::filesystem::path(statusFile).parent_path().string();
    const auto name = std::filesystem::path(statusFile).filename().string();
    // Must be read before the command starts, as every later rewrite is compared with it. If there
    // was no file yet this is null, and then even an empty holds list counts as a change.
    const nlohmann::json before = holdsIn(statusFile);

    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // The folder is watched, not the file: a file replaced by a rename is a new inode, which a
    // watch on the old one would miss. The two events cover a rename into place and a direct
    // write. The watch comes before the spawn so that a quick reaction is queued, not lost.
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        round.errors = "can't watch " + folder;
        return round;
    }

    std::vector<std::string> argText{command};
    argText.insert(argText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv only points into argText, so argText must be complete before this loop and must outlive
    // the spawn.
    for (auto& a : argText) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const std::string errPath = scratch + "/stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    const auto start = Clock::now();
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, command.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ::close(watch);
        round.errors = "can't start " + command;
        return round;
    }
    // The child stays a zombie until wait4 below collects it, so its pid can't have passed to
    // another process by now, even if it has already ended. A kernel without this call gives -1,
    // which selects the millisecond polling.
    const int exitFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));

    std::optional<Clock::time_point> exited;
    std::optional<Clock::time_point> reacted;
    const auto deadline = start + std::chrono::seconds(15);
    // Both events are needed, in either order, so a round without a visible change lasts until the
    // deadline.
    while ((!exited || !reacted) && Clock::now() < deadline) {
        pollfd fds[2] = {{watch, POLLIN, 0}, {exitFd, POLLIN, 0}};
        // At least 1 ms: with 0.4 ms left the cast gives 0, and if the deadline passes after the
        // loop's test the count can turn negative, which poll takes as no time limit at all.
        const int wait = static_cast<int>(std::max<long>(
            1, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
        // Without a pidfd the child is looked at every millisecond instead.
        const int ready = ::poll(fds, exitFd >= 0 ? 2 : 1, exitFd >= 0 ? wait : 1);
        // Read once, before the wait and the JSON parsing, so their cost is not in the figures. An
        // exit and a rewrite seen in the same wake-up get the same time, a reaction of 0.
        const auto now = Clock::now();
        if (ready < 0) {
            continue;
        }
        if (!exited && (exitFd < 0 || (fds[1].revents & POLLIN))) {
            int raw = 0;
            rusage usage{};
            // With a pidfd the child is known to have ended, so this does not wait; without one,
            // WNOHANG returns 0 while it still runs. The usage includes the descendants the
            // command itself waited for.
            if (::wait4(pid, &raw, exitFd >= 0 ? 0 : WNOHANG, &usage) == pid) {
                exited = now;
                // Death by a signal is reported the shell's way: SIGKILL, 9, becomes 137.
                round.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
                round.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
            }
        }
        if (fds[0].revents & POLLIN) {
            alignas(inotify_event) char buffer[4096];
            bool touched = false;
            // The descriptor is non-blocking, so this empties the queue and stops when read
            // returns -1.
            for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
                for (char* at = buffer; at < buffer + n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(at);
                    touched = touched || (event->len > 0 && name == event->name);
                    // Records vary in length, as len counts the name with its padding:
                    // "status.json" and its end take 12 bytes, padded to 16, so with the 16-byte
                    // header the next record is 32 bytes on.
                    at += sizeof(inotify_event) + event->len;
                }
            }
            // Only a rewrite that shows the command's change counts, not the poll's periodic one.
            if (touched && !reacted && holdsIn(statusFile) != before) {
                reacted = now;
            }
        }
    }
    if (!exited) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        round.errors = "the command did not end";
    } else {
        // A command that ends 30 ms after the start, with the rewrite seen at 25 ms, gives 30 here
        // and a reaction of -5.
        round.commandMs = millisecondsBetween(start, *exited);
        if (reacted) {
            round.reactionMs = millisecondsBetween(*exited, *reacted);
        }
    }
    // Appends, so a command that was killed keeps its message and whatever it had written to
    // stderr follows.
    if (round.status != 0) {
        std::ifstream err(errPath);
        std::stringstream text;
        text << err.rdbuf();
        round.errors += text.str();
    }
    if (exitFd >= 0) {
        ::close(exitFd);
    }
    ::close(watch);
    return round;
}

// The wall time of a command that needs no app, and its exit status.
struct Timed {
    int status = -1;
    double ms = -1;
};

// The command must not be empty, as its first word is the program. posix_spawn does not search
// PATH, so that word has to be a path.
Timed timeCommand(const std::vector<std::string>& command) {
    std::vector<std::string> text = command;
    std::vector<char*> argv;
    for (auto& a : text) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Timed timed;
    const auto start = Clock::now();
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int raw = 0;
    // A failed spawn skips the wait and leaves ms at -1, which main uses to leave the run out.
    if (spawned != 0 || ::waitpid(pid, &raw, 0) != pid) {
        return timed;
    }
    timed.ms = millisecondsBetween(start, Clock::now());
    timed.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return timed;
}

// Takes a copy because it sorts. The list must not be empty, which the callers check first. An
// even count averages the middle two: 10, 20, 30, 40 gives 25.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_reaction COMMAND STATUS_FILE [ROUNDS [FLOOR [ARG...]]]\n");
        return 2;
    }
    const std::string command = argv[1];
    const std::string statusFile = argv[2];
    const int rounds = argc >= 4 ? std::atoi(argv[3]) : 10;
    // The min keeps the start within argv when ROUNDS or FLOOR is left out: with argc 3 both ends
    // are argv + 3 and the list is empty.
    const std::vector<std::string> floor(argv + std::min(argc, 4), argv + argc);
    std::vector<double> floorMs;
    std::vector<int> floorStatuses;
    const auto scratch =
        std::filesystem::temp_directory_path() / ("owl-reaction." + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);

    std::vector<double> commandOn, commandOff, reactionOn, reactionOff, cpuOn, cpuOff;
    int missing = 0;
    int failures = 0;
    std::printf("%-5s %-4s %12s %8s %14s\n", "round", "verb", "command ms", "cpu ms", "reaction ms");
    // Even steps run `on`, odd ones `off`; step 5 is the `off` of round 3.
    for (int i = 0; i < rounds * 2; ++i) {
        const bool on = i % 2 == 0;
        const Round round =
            runRound(command, on ? std::vector<std::string>{"on", "2h"} : std::vector<std::string>{"off"},
                     statusFile, scratch.string());
        if (round.status != 0) {
            ++failures;
            std::printf("%-5d %-4s failed (%d): %s\n", i / 2 + 1, round.verb.c_str(), round.status,
                        round.errors.c_str());
            continue;
        }
        (on ? commandOn : commandOff).push_back(round.commandMs);
        (on ? cpuOn : cpuOff).push_back(round.cpuMs);
        if (round.reactionMs) {
            (on ? reactionOn : reactionOff).push_back(*round.reactionMs);
            std::printf("%-5d %-4s %12.1f %8.1f %14.1f\n", i / 2 + 1, round.verb.c_str(), round.commandMs,
                        round.cpuMs, *round.reactionMs);
        } else {
            // The command's own times are kept, but a missing reaction still makes the exit status
            // 1.
            ++missing;
            std::printf("%-5d %-4s %12.1f %8.1f %14s\n", i / 2 + 1, round.verb.c_str(), round.commandMs,
                        round.cpuMs, "none in 15 s");
        }
        // Lets the app finish what the change set off before the next command.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!floor.empty()) {
            const Timed timed = timeCommand(floor);
            if (timed.ms >= 0) {
                floorMs.push_back(timed.ms);
                floorStatuses.push_back(timed.status);
            }
        }
    }
    std::filesystem::remove_all(scratch);

    // A budget of 0 means the row is for information: it has no verdict and is left out when there
    // are no values.
    const auto line = [](const char* what, const std::vector<double>& values, double budget) {
        if (budget <= 0) {
            if (!values.empty()) {
                std::printf("%-26s %8.1f %8.1f\n", what, median(values),
                            *std::max_element(values.begin(), values.end()));
            }
            return;
        }
        if (values.empty()) {
            std::printf("%-26s %8s %8s %8s  %s\n", what, "-", "-", "-", "no figures");
            return;
        }
        const double worst = *std::max_element(values.begin(), values.end());
        // With a budget of 50, a median of 42 passes with a maximum of 48, is "MISS (max)" with
        // 61, and a median of 55 is a plain "MISS".
        std::printf("%-26s %8.1f %8.1f %8.0f  %s\n", what, median(values), worst, budget,
                    worst <= budget ? "ok" : (median(values) <= budget ? "MISS (max)" : "MISS"));
    };
    std::printf("\n%-26s %8s %8s %8s\n", "(ms)", "median", "max", "budget");
    line("owlstay on 2h returns", commandOn, 50);
    line("owlstay off returns", commandOff, 50);
    // CPU time does not grow with the machine's load the way the wall time does.
    line("  on: cpu time", cpuOn, 0);
    line("  off: cpu time", cpuOff, 0);
    line("status rewritten after on", reactionOn, 100);
    line("status rewritten after off", reactionOff, 100);
    std::printf(
        "(reaction is counted from the command's return, negative when the app was faster; cpu time is\n"
        " that of the command and every process it ran)\n");
    if (!floor.empty() && !floorMs.empty()) {
        std::string shown;
        for (const auto& word : floor) {
            // Every word loses its folders, arguments included: "/bin/true" is shown as "true".
            shown += (shown.empty() ? "" : " ") + std::filesystem::path(word).filename().string();
        }
        int failed = 0;
        for (int status : floorStatuses) {
            failed += status != 0 ? 1 : 0;
        }
        std::printf("\nSide by side, %zu runs each, alternating (ms):\n", floorMs.size());
        std::printf("%-26s %8.1f %8.1f%s\n", shown.c_str(), median(floorMs),
                    *std::max_element(floorMs.begin(), floorMs.end()),
                    failed == 0 ? ""
                                : ("  (exited non-zero " + std::to_string(failed) +
                                   " times: no logind here, still timed as the floor)")
                                      .c_str());
        const auto ratio = [&](const char* what, const std::vector<double>& values, double budget) {
            if (values.empty()) {
                return;
            }
            // floorMs is known to hold a value here. Medians of 33 and 30 ms give 1.10x, within
            // 1.2; 39 and 30 give 1.30x, a miss.
            const double r = median(values) / median(floorMs);
            std::printf("%-26s %8.2fx%s\n", what, r,
                        budget <= 0 ? "" : (r <= budget ? "  ok (budget 1.2x)" : "  MISS (budget 1.2x)"));
        };
        ratio("owlstay on 2h / floor", commandOn, 1.2);
        ratio("owlstay off / floor", commandOff, 0);
    }
    // Missed budgets are only printed; the exit status tells of failed commands and missing
    // reactions.
    return failures > 0 || missing > 0 ? 1 : 0;
}
