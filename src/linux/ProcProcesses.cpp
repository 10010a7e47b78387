#include "linux/ProcProcesses.h"

#include "base/Descriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <linux/magic.h>

namespace owl {

namespace {

// A command line longer than this is cut: the patterns look at programs and their first arguments.
constexpr std::size_t commandLineBytes = 4096;

// Up to limit bytes of the open file; absent when it cannot be read. The text is as long as what was
// read: a few hundred kept command lines hold no unused buffers. A one-line file is whole once its
// line ends: /proc hands such a file over in one read, and asking for its end costs a call more.
std::optional<std::string> readAll(int fd, std::size_t limit, bool oneLine = false) {
    char buffer[commandLineBytes];
    limit = std::min(limit, sizeof buffer);
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, buffer + got, limit - got);
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
        if (oneLine && buffer[got - 1] == '\n') {
            break;
        }
    }
    return std::string(buffer, got);
}

// A pidfd of the process pid; -1 with errno set where there is none. Through syscall(): glibc 2.36's
// own declaration lacks C linkage for C++.
int pidfdOf(int pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

} // namespace

ProcProcesses::ProcProcesses(std::string root, uid_t user) : proc_(std::move(root) + "/proc"), user_(user) {}

ProcProcesses::~ProcProcesses() {
    known_.clear();
    if (loadavg_ >= 0) {
        ::close(loadavg_);
    }
    if (folder_ != nullptr) {
        ::closedir(folder_);
    }
}

ProcProcesses::Watch::~Watch() {
    if (fd >= 0) {
        ::close(fd);
        --*open;
    }
}

bool ProcProcesses::watch(int pid, Known& known) {
    if (!kernels_ || !known.own || known.exit.fd >= 0 || watched_ >= watchable_) {
        return true;
    }
    const int fd = pidfdOf(pid);
    if (fd < 0) {
        return errno != ESRCH;
    }
    known.exit.fd = fd;
    known.exit.open = &watched_;
    ++watched_;
    // A zombie's folder is still there, but it runs nothing.
    pollfd ended{fd, POLLIN, 0};
    return ::poll(&ended, 1, 0) == 0;
}

bool ProcProcesses::read(int pid, Known& known, bool fresh) {
    const int at = ::dirfd(folder_);
    char path[32];
    std::snprintf(path, sizeof path, "%d/comm", pid);
    Descriptor comm(::openat(at, path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (comm.fd < 0 || ::fstat(comm.fd, &st) != 0) {
        return false;
    }
    auto name = readAll(comm.fd, 64, true);
    if (!name) {
        return false;
    }
    if (!name->empty() && name->back() == '\n') {
        name->pop_back();
    }
    known.own = st.st_uid == user_;
    known.readAt = call_;
    if (!watch(pid, known)) {
        return false;
    }
    // A known process keeps its command line while its name stays: it still runs the same program.
    if (!fresh && *name == known.seen.name) {
        return true;
    }
    known.seen = {};
    known.seen.name = std::move(*name);
    if (!known.own) {
        return true;
    }
    std::snprintf(path, sizeof path, "%d/cmdline", pid);
    Descriptor cmdline(::openat(at, path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    auto line = cmdline.fd >= 0 ? readAll(cmdline.fd, commandLineBytes) : std::nullopt;
    if (!line) {
        return false; // ended meanwhile
    }
    const std::string first = line->substr(0, line->find('\0'));
    known.seen.program = first.substr(first.rfind('/') == std::string::npos ? 0 : first.rfind('/') + 1);
    while (!line->empty() && line->back() == '\0') {
        line->pop_back();
    }
    std::replace(line->begin(), line->end(), '\0', ' ');
    known.seen.commandLine = std::move(*line);
    return true;
}

std::optional<ProcProcesses::TaskMark> ProcProcesses::taskMark() const {
    std::optional<std::string> text;
    if (loadavg_ >= 0) {
        char buffer[128];
        const ssize_t got = ::pread(loadavg_, buffer, sizeof buffer, 0);
        if (got > 0) {
            text.emplace(buffer, static_cast<std::size_t>(got));
        }
    } else {
        Descriptor file(
            ::openat(::dirfd(folder_), "loadavg", O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        text = file.fd >= 0 ? readAll(file.fd, 128, true) : std::nullopt;
    }
    // "0.06 0.13 0.39 1/239 7406": the fourth field's count of tasks, and the last pid.
    TaskMark mark;
    const auto slash = text ? text->find('/') : std::string::npos;
    if (slash == std::string::npos ||
        std::sscanf(text->c_str() + slash + 1, "%ld %ld", &mark.count, &mark.lastPid) != 2) {
        return std::nullopt;
    }
    return mark;
}

namespace {

enum class Task { gone, thread, process };

// Whether pid names a live task and whether it leads its thread group: /proc finds a thread by its
// id too, though it lists only the leaders. Where the pids are the kernel's own, a pidfd tells at
// once (only a leader has one); its status is a page of text the kernel writes out for each look.
Task taskOf(int at, int pid, bool kernels) {
    if (kernels) {
        const Descriptor process(pidfdOf(pid));
        if (process.fd >= 0) {
            return Task::process;
        }
        // A thread that leads no group: EINVAL on older kernels, ENOENT on newer ones.
        if (errno == ESRCH || errno == EINVAL || errno == ENOENT) {
            return errno == ESRCH ? Task::gone : Task::thread;
        }
    }
    char path[32];
    std::snprintf(path, sizeof path, "%d/status", pid);
    Descriptor status(::openat(at, path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    const auto text = status.fd >= 0 ? readAll(status.fd, 512) : std::nullopt;
    if (!text) {
        return Task::gone;
    }
    const auto line = text->find("\nTgid:");
    return line != std::string::npos && std::atol(text->c_str() + line + 6) == pid ? Task::process
                                                                                   : Task::thread;
}

} // namespace

void ProcProcesses::add(int pid) {
    const auto [known, fresh] = known_.try_emplace(pid);
    known->second.listedAt = call_;
    if (!fresh && known->second.readAt == call_) {
        return;
    }
    if (fresh || !known->second.confirmed) {
        // Read again on a later call than the first: a new process may have been between its fork and
        // its program then.
        if (fresh) {
            known->second.firstAt = call_;
            unconfirmed_.push_back(pid);
        }
        known->second.confirmed = !fresh && known->second.firstAt != call_;
        changed_ = true;
        if (!read(pid, known->second, true)) {
            known_.erase(known);
        }
    }
}

void ProcProcesses::list() {
    ++listings_;
    listedAt_ = call_;
    ::rewinddir(folder_);
    while (const dirent* entry = ::readdir(folder_)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])) ||
            (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)) {
            continue;
        }
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || number <= 0 || number > std::numeric_limits<int>::max()) {
            continue;
        }
        add(static_cast<int>(number));
    }
    changed_ = std::erase_if(known_, [&](const auto& entry) { return entry.second.listedAt != call_; }) > 0 ||
               changed_;
}

ProcProcesses::Followed ProcProcesses::follow(const TaskMark& before, TaskMark& now) {
    // Pids made while they were looked at are looked at too, a few rounds at most: on a busy machine
    // the marks seldom stand still.
    const long most = kernels_ ? followedAtMostByPidfd : followedAtMost;
    long alive = 0;
    long from = before.lastPid;
    for (int round = 0; round < followedRounds; ++round) {
        if (now.lastPid < from || now.lastPid - before.lastPid > most ||
            now.lastPid > std::numeric_limits<int>::max()) {
            return Followed::lost;
        }
        for (long pid = from + 1; pid <= now.lastPid; ++pid) {
            switch (taskOf(::dirfd(folder_), static_cast<int>(pid), kernels_)) {
            case Task::gone:
                break;
            case Task::thread:
                ++alive;
                break;
            case Task::process:
                ++alive;
                if (known_.find(static_cast<int>(pid)) == known_.end()) {
                    add(static_cast<int>(pid));
                }
                break;
            }
        }
        const auto after = taskMark();
        if (!after) {
            return Followed::lost;
        }
        if (*after == now) {
            // Every task made since is alive and counted: the count grew by exactly those unless one
            // ended. More tasks than the new ones alive: something was missed, so list.
            return before.count + alive == now.count  ? Followed::accounted
                   : before.count + alive > now.count ? Followed::ended
                                                      : Followed::lost;
        }
        from = now.lastPid;
        now = *after;
    }
    return Followed::lost;
}

void ProcProcesses::dropEndedOwn() {
    std::vector<pollfd> watches;
    std::vector<int> pids;
    watches.reserve(watched_);
    for (const auto& [pid, known] : known_) {
        if (known.exit.fd >= 0) {
            watches.push_back({known.exit.fd, POLLIN, 0});
            pids.push_back(pid);
        }
    }
    // One call for every watched process; an error leaves them to be looked at one by one.
    const bool polled = ::poll(watches.data(), watches.size(), 0) >= 0;
    std::size_t erased = 0;
    for (std::size_t i = 0; polled && i < watches.size(); ++i) {
        erased += watches[i].revents != 0 ? known_.erase(pids[i]) : 0;
    }
    const int folder = ::dirfd(folder_);
    erased += std::erase_if(known_, [&](const auto& entry) {
        struct stat st {};
        return entry.second.own && (!polled || entry.second.exit.fd < 0) &&
               ::fstatat(folder, std::to_string(entry.first).c_str(), &st, 0) != 0 && errno == ENOENT;
    });
    changed_ = erased > 0 || changed_;
}

void ProcProcesses::confirm() {
    // Those first read on this call wait for the next.
    std::vector<int> waiting;
    for (const int pid : std::exchange(unconfirmed_, {})) {
        const auto known = known_.find(pid);
        if (known == known_.end() || known->second.confirmed) {
            continue;
        }
        if (known->second.firstAt == call_) {
            waiting.push_back(pid);
        } else {
            add(pid);
        }
    }
    unconfirmed_.insert(unconfirmed_.end(), waiting.begin(), waiting.end());
}

void ProcProcesses::checkAgain() {
    // A few known ones in turn, in case one ran another program in its place: a round through them
    // all, then a new round with those known by then; the whole table is walked once a round, not
    // on every call.
    std::size_t again = 0;
    for (bool renewed = false; again < checkedAgainEachCall;) {
        if (turn_ >= rotation_.size()) {
            if (renewed) {
                break; // fewer known ones than a call reads
            }
            renewed = true;
            rotation_.clear();
            for (const auto& entry : known_) {
                rotation_.push_back(entry.first);
            }
            // In the same order each round, so none waits longer than a round.
            std::sort(rotation_.begin(), rotation_.end());
            turn_ = 0;
            continue;
        }
        const auto known = known_.find(rotation_[turn_++]);
        if (known == known_.end() || known->second.readAt == call_) {
            continue;
        }
        ++again;
        const std::string name = known->second.seen.name;
        if (!read(known->first, known->second, false)) {
            known_.erase(known);
            changed_ = true;
        } else if (known->second.seen.name != name) {
            changed_ = true;
        }
    }
}

bool ProcProcesses::openProc() {
    folder_ = ::opendir(proc_.c_str());
    if (folder_ == nullptr) {
        return false;
    }
    lastMark_.reset();
    struct statfs fs {};
    char self[32] = {};
    kernels_ = ::fstatfs(::dirfd(folder_), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC &&
               ::readlinkat(::dirfd(folder_), "self", self, sizeof self - 1) > 0 &&
               std::atol(self) == ::getpid();
    // The kernel's loadavg is written anew at each read: kept open, a look costs one call, not
    // a walk down a path. A fixture's is read afresh, as tests replace it.
    if (kernels_) {
        loadavg_ = ::openat(::dirfd(folder_), "loadavg", O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    rlimit files{};
    const std::size_t half = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                                 ? files.rlim_cur / 2
                                 : watchedAtMost;
    watchable_ = std::min(watchedAtMost, half);
    return true;
}

std::shared_ptr<const std::vector<ProcessSeen>> ProcProcesses::ownProcesses() {
    if (folder_ == nullptr && !openProc()) {
        return nullptr;
    }
    ++call_;
    auto mark = taskMark();
    const Followed followed = !mark || !lastMark_ || call_ - listedAt_ >= listedAtLeastEvery ? Followed::lost
                              : *mark == *lastMark_ ? Followed::accounted
                                                    : follow(*lastMark_, *mark);
    if (followed == Followed::lost) {
        list();
    } else {
        if (followed == Followed::ended) {
            dropEndedOwn();
        }
        confirm();
    }
    lastMark_ = mark;
    checkAgain();
    if (changed_ || !list_) {
        auto seen = std::make_shared<std::vector<ProcessSeen>>();
        seen->reserve(known_.size());
        for (const auto& [pid, known] : known_) {
            if (known.own) {
                seen->push_back(known.seen);
            }
        }
        list_ = std::move(seen);
        changed_ = false;
    }
    return list_;
}

} // namespace owl
