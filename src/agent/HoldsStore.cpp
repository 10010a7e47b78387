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

std::optional<std::string> readWhole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

} // namespace

std::vector<Hold> readAll(const std::string& folder) {
    std::vector<Hold> holds;
    for (const auto& name : listNames(folder)) {
        if (!isHoldFile(name)) {
            continue;
        }
        // A folder named like a hold file fails to read and is skipped with the rest.
        auto bytes = readWhole(folder + "/" + name);
        if (!bytes) {
            continue;
        }
        if (auto hold = holdFromJsonText(*bytes)) {
            holds.push_back(std::move(*hold));
        }
    }
    std::sort(holds.begin(), holds.end(), [](const Hold& a, const Hold& b) {
        return a.since != b.since ? a.since < b.since : a.id < b.id;
    });
    return holds;
}

std::optional<std::string> write(const Hold& hold, const std::string& folder) {
    if (auto error = makeFolders(folder)) {
        return error;
    }
    return writeAtomically(folder + "/" + holdFileName(hold.id), compactJson(toJson(hold)));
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
