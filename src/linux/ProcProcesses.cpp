#include "linux/ProcProcesses.h"

#include "base/Descriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace owl {

namespace {

// A command line longer than this is cut: the patterns look at programs and their first arguments.
constexpr std::size_t commandLineBytes = 4096;

// Up to limit bytes of the open file; absent when it cannot be read. The text is as long as what was
// read: a few hundred kept command lines hold no unused buffers.
std::optional<std::string> readAll(int fd, std::size_t limit) {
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
    }
    return std::string(buffer, got);
}

} // namespace

ProcProcesses::ProcProcesses(std::string root, uid_t user) : proc_(std::move(root) + "/proc"), user_(user) {}

ProcProcesses::~ProcProcesses() {
    if (folder_ != nullptr) {
        ::closedir(folder_);
    }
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
    auto name = readAll(comm.fd, 64);
    if (!name) {
        return false;
    }
    if (!name->empty() && name->back() == '\n') {
        name->pop_back();
    }
    known.own = st.st_uid == user_;
    known.readAt = call_;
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
    Descriptor file(::open((proc_ + "/loadavg").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    const auto text = file.fd >= 0 ? readAll(file.fd, 128) : std::nullopt;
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
// id too, though it lists only the leaders.
Task taskOf(int at, int pid) {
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

ProcProcesses::Followed ProcProcesses::follow(const TaskMark& before, const TaskMark& now) {
    if (now.lastPid < before.lastPid || now.lastPid - before.lastPid > followedAtMost ||
        now.lastPid > std::numeric_limits<int>::max()) {
        return Followed::lost;
    }
    long alive = 0;
    for (long pid = before.lastPid + 1; pid <= now.lastPid; ++pid) {
        switch (taskOf(::dirfd(folder_), static_cast<int>(pid))) {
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
    // Every task made since is alive and counted: the count grew by exactly those unless one ended.
    // A second look rules out a change while the pids were looked at.
    if (taskMark() != now) {
        return Followed::lost;
    }
    // More tasks than the new ones alive: something was missed, so list. Fewer: some ended.
    return before.count + alive == now.count  ? Followed::accounted
           : before.count + alive > now.count ? Followed::ended
                                              : Followed::lost;
}

void ProcProcesses::dropEndedOwn() {
    const int folder = ::dirfd(folder_);
    const auto erased = std::erase_if(known_, [folder](const auto& entry) {
        if (!entry.second.own) {
            return false;
        }
        struct stat st {};
        return ::fstatat(folder, std::to_string(entry.first).c_str(), &st, 0) != 0 && errno == ENOENT;
    });
    changed_ = erased > 0 || changed_;
}

void ProcProcesses::confirm() {
    std::vector<int> unconfirmed;
    for (const auto& [pid, known] : known_) {
        if (!known.confirmed && known.firstAt != call_) {
            unconfirmed.push_back(pid);
        }
    }
    for (const int pid : unconfirmed) {
        add(pid);
    }
}

void ProcProcesses::checkAgain() {
    // A few of the longest unread ones, in case one ran another program in its place.
    std::vector<std::pair<std::uint64_t, int>> oldest;
    oldest.reserve(known_.size());
    for (const auto& [pid, known] : known_) {
        if (known.readAt != call_) {
            oldest.emplace_back(known.readAt, pid);
        }
    }
    const std::size_t again = std::min(checkedAgainEachCall, oldest.size());
    std::partial_sort(oldest.begin(), oldest.begin() + static_cast<std::ptrdiff_t>(again), oldest.end());
    for (std::size_t i = 0; i < again; ++i) {
        const auto known = known_.find(oldest[i].second);
        const std::string name = known->second.seen.name;
        if (!read(known->first, known->second, false)) {
            known_.erase(known);
            changed_ = true;
        } else if (known->second.seen.name != name) {
            changed_ = true;
        }
    }
}

std::shared_ptr<const std::vector<ProcessSeen>> ProcProcesses::ownProcesses() {
    if (folder_ == nullptr) {
        folder_ = ::opendir(proc_.c_str());
        if (folder_ == nullptr) {
            return nullptr;
        }
        lastMark_.reset();
    }
    ++call_;
    const auto mark = taskMark();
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
