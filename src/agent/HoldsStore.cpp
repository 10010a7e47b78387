#include "agent/HoldsStore.h"

#include "agent/AtomicWrite.h"
#include "base/Descriptor.h"
#include "base/Names.h"
#include "base/Text.h"
#include "logic/HoldFileName.h"
#include "logic/HoldJson.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace owl::Holds {

namespace {

bool isHoldFile(std::string_view name) {
    return name.ends_with(".json");
}

// The holds folder itself, never a link to another folder: removing "*.json" there must not reach
// into a project that a link points at.
int openFolder(const std::string& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The whole file name in folder; absent, with the reason in why, unless it is a regular file (no link,
// no FIFO or device, which could block or never end) of at most Limits::holdFileBytes.
std::optional<std::string> readWhole(int folder, const char* name, std::string& why) {
    const Descriptor file(::openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (file.fd < 0) {
        why = errno == ELOOP ? "is a link" : "cannot be read (" + errorText(errno) + ")";
        return std::nullopt;
    }
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = notRegularText(st.st_mode);
        return std::nullopt;
    }
    if (st.st_size > Limits::holdFileBytes) {
        why = "is larger than " + std::to_string(Limits::holdFileBytes) + " bytes";
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(Limits::holdFileBytes) + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            why = "cannot be read (" + errorText(errno) + ")";
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    if (filled > static_cast<std::size_t>(Limits::holdFileBytes)) {
        why = "grew past " + std::to_string(Limits::holdFileBytes) + " bytes while being read";
        return std::nullopt;
    }
    bytes.resize(filled);
    return bytes;
}

} // namespace

std::vector<Hold> readAll(const std::string& folder) {
    return readAll(folder, [](const std::string&, const std::string&) {});
}

std::vector<Hold> readAll(const std::string& folder, const SkipReport& skipped) {
    std::vector<Hold> holds;
    const int fd = openFolder(folder);
    if (fd < 0) {
        return holds;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return holds;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!isHoldFile(entry->d_name)) {
            continue;
        }
        std::string why;
        auto bytes = readWhole(::dirfd(dir), entry->d_name, why);
        if (!bytes) {
            skipped(entry->d_name, why);
            continue;
        }
        // A hold lives in the file named after its id; another file claiming that id is not it, and
        // removing "its" file would remove somebody else's hold.
        auto hold = holdFromJsonText(*bytes);
        if (!hold) {
            skipped(entry->d_name, "is not a hold");
        } else if (holdFileName(hold->id) != entry->d_name) {
            skipped(entry->d_name, "is not named after its hold's id");
        } else {
            holds.push_back(std::move(*hold));
        }
    }
    ::closedir(dir);
    std::sort(holds.begin(), holds.end(), [](const Hold& a, const Hold& b) {
        return a.since != b.since ? a.since < b.since : a.id < b.id;
    });
    return holds;
}

std::optional<std::string> write(const Hold& hold, const std::string& folder) {
    if (auto error = makeFolders(folder, privateFolderMode)) {
        return error;
    }
    return writeAtomically(folder + "/" + holdFileName(hold.id), compactJson(toJson(hold)), privateFileMode);
}

void remove(const Hold& hold, const std::string& folder) {
    const Descriptor dir(openFolder(folder));
    if (dir.fd >= 0) {
        ::unlinkat(dir.fd, holdFileName(hold.id).c_str(), 0);
    }
}

void removeAll(const std::string& folder) {
    const int fd = openFolder(folder);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (dir == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (isHoldFile(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    for (const auto& name : names) {
        ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

std::string notRegularText(mode_t mode) {
    return S_ISDIR(mode)                    ? "is a folder"
           : S_ISFIFO(mode)                 ? "is a FIFO"
           : S_ISCHR(mode) || S_ISBLK(mode) ? "is a device"
           : S_ISSOCK(mode)                 ? "is a socket"
                                            : "is not a regular file";
}

bool isAlive(std::int64_t pid) {
    if (pid < 1 || pid > 2147483647) {
        return false;
    }
    if (::kill(static_cast<pid_t>(pid), 0) == 0) {
        return true;
    }
    return errno == EPERM;
}

} // namespace owl::Holds

namespace owl {

HoldFolderReader::HoldFolderReader(std::string folder) : folder_(std::move(folder)) {}

const std::vector<Hold>& HoldFolderReader::read(double wallNow, double monotonicNow) {
    // The safety net for changes that leave the folder's time alone.
    constexpr double fullReadEvery = 60;
    // File times advance in clock ticks: a change in the tick of the last read may share its time.
    constexpr double settled = 2;
    struct stat st {};
    std::optional<std::int64_t> change;
    double changedAt = 0;
    if (::lstat(folder_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        change = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        changedAt = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
    }
    const bool unchanged = change && seenChange_ == change;
    // A monotonic time before the last read only comes from a caller's mistake; read afresh then.
    const bool recent = monotonicNow >= readAt_ && monotonicNow - readAt_ < fullReadEvery;
    if (readOnce_ && unchanged && recent && wallNow - changedAt >= settled) {
        lastFull_ = false;
        return holds_;
    }
    holds_ = Holds::readAll(folder_);
    seenChange_ = change;
    readAt_ = monotonicNow;
    readOnce_ = true;
    lastFull_ = true;
    return holds_;
}

} // namespace owl
