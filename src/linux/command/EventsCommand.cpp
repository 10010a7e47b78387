// events and wait-sleep: the app appends one JSON line to the events file before it ends keeping
// awake on its own, and renames a full file to events.jsonl.1. Waiting is woken by inotify on the
// support folder and by the signals that end it, never by a timer.
#include "agent/Checkpoints.h"
#include "agent/EventText.h"
#include "agent/StatusText.h"
#include "agent/TimeText.h"
#include "base/Descriptor.h"
#include "base/Text.h"
#include "base/Translation.h"
#include "linux/command/Documents.h"
#include "linux/command/Outcome.h"
#include "linux/command/Places.h"
#include "linux/command/SafeRead.h"
#include "linux/command/Verbs.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

extern char** environ;

namespace owl::command {

namespace {

// The app rotates the file at 64 KiB; a file far past that is not its own.
constexpr std::size_t eventsLimit = 16 * 1024 * 1024;
// A line longer than this is no event; it is dropped rather than kept growing.
constexpr std::size_t longestLine = 1024 * 1024;

bool parseFlags(const std::vector<std::string>& arguments, bool& asJson, bool* follow) {
    for (const auto& a : arguments) {
        if (a == "--json") {
            asJson = true;
        } else if (follow != nullptr && (a == "--follow" || a == "-f")) {
            *follow = true;
        } else {
            // TRANSLATORS: %s is what the user typed.
            failUsage(fill(tr("unknown argument: %s"), {a}));
        }
    }
    return true;
}

// Prints line as an event (for people, or as it is with asJson) when it is a JSON object.
bool printEvent(const std::string& line, bool asJson) {
    const auto event = nlohmann::json::parse(line, nullptr, false);
    if (!event.is_object()) {
        return false;
    }
    const std::string shown = asJson ? line : eventLine(event, LocalClock::read());
    std::printf("%s\n", shown.c_str());
    std::fflush(stdout);
    return true;
}

// The events file followed across rotations: complete lines as they come.
class EventsFile {
public:
    explicit EventsFile(std::string path) : path_(std::move(path)) {}

    // The complete lines appended since the last call.
    std::vector<std::string> newLines() {
        std::vector<std::string> lines;
        if (fd_ < 0 && !open()) {
            return lines;
        }
        drain(lines);
        // Rotated: what reached the old file before the rename, then the new one from its start.
        struct stat now {};
        if (::stat(path_.c_str(), &now) != 0 || now.st_ino != inode_ || now.st_dev != device_) {
            drain(lines);
            ::close(fd_);
            fd_ = -1;
            pending_.clear();
            if (open()) {
                drain(lines);
            }
        }
        return lines;
    }
    // Whether a line was still being written at the last look.
    bool partial() const { return !pending_.empty(); }

    ~EventsFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    EventsFile(const EventsFile&) = delete;
    EventsFile& operator=(const EventsFile&) = delete;

private:
    bool open() {
        std::string problem;
        bool missing = false;
        fd_ = openBounded(path_, eventsLimit, problem, missing);
        if (fd_ < 0) {
            if (!missing && problem != reported_) {
                saySkipped(path_, problem);
                reported_ = problem;
            }
            return false;
        }
        reported_.clear();
        struct stat st {};
        ::fstat(fd_, &st);
        inode_ = st.st_ino;
        device_ = st.st_dev;
        return true;
    }

    void drain(std::vector<std::string>& lines) {
        char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return;
            }
            for (ssize_t i = 0; i < got; ++i) {
                if (buffer[i] == '\n') {
                    if (!dropping_) {
                        lines.push_back(std::move(pending_));
                    }
                    pending_.clear();
                    dropping_ = false;
                } else if (pending_.size() < longestLine) {
                    pending_.push_back(buffer[i]);
                } else {
                    dropping_ = true;
                }
            }
        }
    }

    std::string path_;
    int fd_ = -1;
    ino_t inode_ = 0;
    dev_t device_ = 0;
    std::string pending_;
    bool dropping_ = false;
    std::string reported_;
};

// Waits for a change in the support folder or one of the signals that end a wait; the signal's
// number, or 0 for a change. Where the folder does not exist yet, it looks again every second.
class Waiter {
public:
    explicit Waiter(std::string folder) : folder_(std::move(folder)) {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            sigaddset(&set, signal);
        }
        ::sigprocmask(SIG_BLOCK, &set, nullptr);
        signals_ = ::signalfd(-1, &set, SFD_CLOEXEC);
        changes_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        watch();
    }
    ~Waiter() {
        ::close(signals_);
        ::close(changes_);
    }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    int wait() {
        pollfd fds[2] = {{signals_, POLLIN, 0}, {changes_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, watching_ ? -1 : 1000);
        if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            if (::read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                return static_cast<int>(info.ssi_signo);
            }
        }
        if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
            char buffer[4096];
            while (::read(changes_, buffer, sizeof buffer) > 0) {
            }
        }
        if (!watching_) {
            watch();
        }
        return 0;
    }

private:
    void watch() {
        watching_ =
            changes_ >= 0 && ::inotify_add_watch(changes_, folder_.c_str(),
                                                 IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE |
                                                     IN_DELETE_SELF | IN_MOVE_SELF) >= 0;
    }

    std::string folder_;
    int signals_ = -1;
    int changes_ = -1;
    bool watching_ = false;
};

void printFile(const std::string& path, bool asJson, int& count) {
    const FileRead read = readBounded(path, eventsLimit);
    if (!read.bytes) {
        if (!read.missing) {
            saySkipped(path, read.problem);
        }
        return;
    }
    std::size_t start = 0;
    while (start < read.bytes->size()) {
        auto end = read.bytes->find('\n', start);
        if (end == std::string::npos) {
            end = read.bytes->size();
        }
        if (printEvent(read.bytes->substr(start, end - start), asJson)) {
            ++count;
        }
        start = end + 1;
    }
}

} // namespace

int events(const std::vector<std::string>& arguments) {
    bool asJson = false;
    bool follow = false;
    parseFlags(arguments, asJson, &follow);
    const Places at = places();
    int count = 0;
    if (!follow) {
        printFile(at.events + ".1", asJson, count);
        printFile(at.events, asJson, count);
        if (count == 0 && !asJson) {
            std::puts(tr("No events."));
        }
        return Status::ok;
    }
    Waiter waiter(at.support);
    EventsFile file(at.events);
    printFile(at.events + ".1", asJson, count);
    for (;;) {
        for (const std::string& line : file.newLines()) {
            printEvent(line, asJson);
        }
        if (const int signal = waiter.wait(); signal != 0) {
            return 128 + signal;
        }
    }
}

namespace {

// Runs the checkpoint command as a child with the command's own terminal and streams; its status.
int runCheckpoint(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& a : command) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    std::fflush(nullptr);
    const int spawned = ::posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        warn(command.front() + ": " + errorText(spawned));
        return spawned == ENOENT ? Status::notFound : 126;
    }
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// The registration of a checkpoint, taken back however the wait ends.
class Registration {
public:
    Registration(std::string support, const std::vector<std::string>& command)
        : support_(std::move(support)) {
        if (command.empty()) {
            return;
        }
        Checkpoints::Checkpoint me;
        me.pid = ::getpid();
        me.start = Checkpoints::startTimeOf(me.pid).value_or(0);
        const std::string& program = command.front();
        me.name = program.substr(program.rfind('/') == std::string::npos ? 0 : program.rfind('/') + 1);
        if (const auto error = Checkpoints::add(support_, me)) {
            // TRANSLATORS: %s is why the wait could not be registered.
            fail(fill(tr("couldn't ask Owlstay to wait for the checkpoint (%s); nothing is waiting"),
                      {*error}));
        }
        registered_ = true;
    }
    ~Registration() {
        if (registered_) {
            Checkpoints::remove(support_, ::getpid());
        }
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    std::string support_;
    bool registered_ = false;
};

} // namespace

int waitSleep(const std::vector<std::string>& arguments) {
    bool asJson = false;
    const auto dashes = std::find(arguments.begin(), arguments.end(), "--");
    parseFlags(std::vector<std::string>(arguments.begin(), dashes), asJson, nullptr);
    const std::vector<std::string> checkpoint(dashes == arguments.end() ? dashes : dashes + 1,
                                              arguments.end());
    if (dashes != arguments.end() && checkpoint.empty()) {
        // TRANSLATORS: 'wait-sleep --' and the example are as typed.
        failUsage(tr("wait-sleep -- needs a command, like: owlstay wait-sleep -- make checkpoint"));
    }
    const Places at = places();
    Waiter waiter(at.support);
    // Registered before the events are read, so no ending can slip between the two.
    const Registration registration(at.support, checkpoint);
    EventsFile file(at.events);
    // What the file holds already happened before this wait, and so did a line still being written.
    file.newLines();
    bool skipOne = file.partial();
    const std::string app = appState(readStatusDocument(at.status), LocalClock::read(), staleAfter);
    if (app == "asleep") {
        std::fprintf(stderr, "%s\n",
                     tr("Note: Owlstay is not keeping the machine awake now; waiting for the next time it "
                        "does and ends."));
    } else if (app == "none") {
        std::fprintf(stderr, "%s\n", tr("Note: Owlstay has not written its status yet; waiting anyway."));
    } else if (app == "stopped") {
        std::fprintf(stderr, "%s\n", tr("Note: Owlstay is not running; waiting anyway."));
    } else if (!app.empty()) {
        // TRANSLATORS: %s is how long the status went without an update, like "10m".
        const std::string note =
            fill(tr("Note: Owlstay hasn't updated its status for %s; waiting anyway."), {app});
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    for (;;) {
        if (const int signal = waiter.wait(); signal != 0) {
            warn(tr("stopped waiting; Owlstay had not ended keeping awake"));
            return 128 + signal;
        }
        for (const std::string& line : file.newLines()) {
            if (skipOne) {
                skipOne = false;
                continue;
            }
            const auto event = nlohmann::json::parse(line, nullptr, false);
            if (event.is_object() && event.value("kind", nlohmann::json()) == "ending") {
                printEvent(line, asJson);
                return checkpoint.empty() ? Status::ok : runCheckpoint(checkpoint);
            }
        }
    }
}

} // namespace owl::command
