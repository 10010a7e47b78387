#include "system/BeforeSleep.h"

#include "base/Text.h"
#include "system/Child.h"
#include "system/Log.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace owl::BeforeSleep {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t maxLines = 20;
constexpr auto graceAfterTerm = std::chrono::seconds(2);
constexpr auto outputWait = std::chrono::seconds(2);
constexpr auto outputPoll = std::chrono::milliseconds(20);
// Only the lines that can reach the log are kept, each up to this many bytes, so a script that
// floods its output cannot exhaust memory; the others are only counted.
constexpr std::size_t maxLineBytes = 16 * 1024;

// The script's output split at line feeds, as far as the log needs it: the first lines and how many
// pieces there are, and how many of the last ones are empty.
class OutputLines {
public:
    void feed(std::string_view bytes) {
        for (char c : bytes) {
            if (c == '\n') {
                endPiece();
            } else {
                if (pieces_ < maxLines && current_.size() < maxLineBytes) {
                    current_ += c;
                }
                ++currentLength_;
            }
        }
    }
    // Ends the last piece; call once after the final feed.
    void finish() { endPiece(); }

    // Pieces up to the last non-empty one.
    std::size_t count() const { return pieces_ - trailingEmpty_; }
    const std::vector<std::string>& first() const { return first_; }

private:
    void endPiece() {
        if (pieces_ < maxLines) {
            first_.push_back(currentLength_ > current_.size() ? current_ + "…" : current_);
        }
        ++pieces_;
        trailingEmpty_ = currentLength_ == 0 ? trailingEmpty_ + 1 : 0;
        current_.clear();
        currentLength_ = 0;
    }

    std::vector<std::string> first_;
    std::string current_;
    std::size_t currentLength_ = 0;
    std::size_t pieces_ = 0;
    std::size_t trailingEmpty_ = 0;
};

// What the script's threads share with the run; it outlives the run when the script outlives it.
struct Shared {
    pid_t pid = -1;
    std::counting_semaphore<> ended{0};

    std::mutex lock;
    bool reaped = false; // guarded by lock; the pid may be reused once set
    int waitStatus = 0;  // guarded by lock
    OutputLines output;  // guarded by lock; stored once by the reader
    std::atomic<bool> readerDone{false};
};

bool executableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Waits for the child to end without reaping it, so a SIGTERM sent meanwhile cannot reach a new
// process that took over its pid; then reaps it and tells the run.
void watch(const std::shared_ptr<Shared>& shared) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(shared->pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    {
        std::lock_guard guard(shared->lock);
        shared->waitStatus = waitForChild(shared->pid).value_or(0);
        shared->reaped = true;
    }
    shared->ended.release();
}

void drain(const std::shared_ptr<Shared>& shared, int fd) {
    OutputLines lines;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            lines.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fd);
    lines.finish();
    {
        std::lock_guard guard(shared->lock);
        shared->output = std::move(lines);
    }
    shared->readerDone = true;
}

std::chrono::duration<double> seconds(double value) {
    // A limit that is not a finite positive number waits not at all; a huge one is a day at most.
    if (!std::isfinite(value) || value < 0) {
        return std::chrono::duration<double>(0);
    }
    return std::chrono::duration<double>(std::min(value, 86400.0));
}

} // namespace

void run(std::string_view reason, std::optional<int> batteryPercent, bool lidClosed, double limit,
         const std::string& script, const std::string& home) {
    if (!executableFile(script)) {
        return;
    }
    ChildLaunch launch{.path = script,
                       .environment = environmentWith({
                           {"OWL_REASON", std::string(reason)},
                           {"OWL_BATTERY", batteryPercent ? std::to_string(*batteryPercent) : std::string()},
                           {"OWL_LID", lidClosed ? "closed" : "open"},
                       }),
                       .workingDirectory = home};

    const auto start = Clock::now();
    const StartedChild child = startChild(launch);
    if (!child.started()) {
        log("before-sleep: couldn't run " + script + ": " + errorText(child.error));
        return;
    }
    auto shared = std::make_shared<Shared>();
    shared->pid = child.pid;
    std::thread(watch, shared).detach();
    std::thread(drain, shared, child.output).detach();
    log("before-sleep: running " + script + " (reason " + std::string(reason) + ")");

    std::string status;
    if (!shared->ended.try_acquire_for(seconds(limit))) {
        {
            std::lock_guard guard(shared->lock);
            if (!shared->reaped) {
                ::kill(child.pid, SIGTERM);
            }
        }
        status = "still running, sent SIGTERM";
        (void)shared->ended.try_acquire_for(graceAfterTerm);
    } else {
        std::lock_guard guard(shared->lock);
        status = WIFSIGNALED(shared->waitStatus)
                     ? "killed by signal " + std::to_string(WTERMSIG(shared->waitStatus))
                     : "exit " + std::to_string(WEXITSTATUS(shared->waitStatus));
    }

    const auto outputDeadline = Clock::now() + outputWait;
    while (!shared->readerDone && Clock::now() < outputDeadline) {
        std::this_thread::sleep_for(outputPoll);
    }
    OutputLines output;
    if (shared->readerDone) {
        std::lock_guard guard(shared->lock);
        output = std::move(shared->output);
    }

    const std::size_t count = output.count();
    for (std::size_t i = 0; i < std::min(count, maxLines); ++i) {
        log("before-sleep: " + utf8Lossy(output.first()[i]));
    }
    if (count > maxLines) {
        log("before-sleep: … " + std::to_string(count - maxLines) + " more lines");
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    log("before-sleep: " + status + " after " + std::to_string(elapsed) + " s");
}

} // namespace owl::BeforeSleep
