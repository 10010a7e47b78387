#include "agent/HoldsStore.h"

#include "agent/AtomicWrite.h"
#include "logic/HoldFileName.h"
#include "logic/HoldJson.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace owl::Holds {

namespace {

bool isHoldFile(std::string_view name) {
    return name.ends_with(".json");
}

// The names in folder; empty when it cannot be listed.
std::vector<std::string> listNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

// The whole file name in folder; absent when it cannot be read. Hold files are small and regular,
// so a read that does not fill the buffer is the end of the file: one read per file, not two.
std::optional<std::string> readWhole(int folder, const char* name) {
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < sizeof buffer) {
            break;
        }
    }
    ::close(fd);
    return bytes;
}

} // namespace

std::vector<Hold> readAll(const std::string& folder) {
    std::vector<Hold> holds;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return holds;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!isHoldFile(entry->d_name)) {
            continue;
        }
        // A folder named like a hold file fails to read and is skipped with the rest.
        auto bytes = readWhole(::dirfd(dir), entry->d_name);
        if (!bytes) {
            continue;
        }
        if (auto hold = holdFromJsonText(*bytes)) {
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
    ::unlink((folder + "/" + holdFileName(hold.id)).c_str());
}

void removeAll(const std::string& folder) {
    for (const auto& name : listNames(folder)) {
        if (isHoldFile(name)) {
            ::unlink((folder + "/" + name).c_str());
        }
    }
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
