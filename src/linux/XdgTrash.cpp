#include "linux/XdgTrash.h"

#include "agent/AtomicWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace owl {

namespace {

std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The volume's top folder: the highest ancestor of path on the same device.
std::string topFolder(const std::string& path, dev_t device) {
    std::string top = path;
    while (top != "/") {
        const std::string up = parentOf(top);
        struct stat st {};
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) {
            break;
        }
        top = up;
    }
    return top;
}

// Makes folder with mode 0700 if missing; true when it is now a real folder of this user.
bool privateFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// A trash folder on the volume whose top folder is top, by the freedesktop trash rules: the shared
// .Trash (a real folder with the sticky bit) holding UID, else .Trash-UID; "" when neither can be used.
std::string volumeTrash(const std::string& top) {
    const std::string base = top == "/" ? std::string() : top;
    const std::string uid = std::to_string(::getuid());
    const std::string shared = base + "/.Trash";
    struct stat st {};
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0) {
        const std::string own = shared + "/" + uid;
        if (privateFolder(own)) {
            return own;
        }
    }
    const std::string own = base + "/.Trash-" + uid;
    return privateFolder(own) ? own : std::string();
}

std::string encodedPath(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
        if (std::isalnum(c) != 0 || std::strchr("/-_.!~*'()", c) != nullptr) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string refusal(const std::string& path, const std::string& why) {
    return "“" + baseName(path) + "” couldn’t be moved to the Trash: " + why + ".";
}

// The absolute form of path without resolving its last component (which may be a link).
std::optional<std::string> absolute(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    char resolved[PATH_MAX];
    if (::realpath(parentOf(trimmed).c_str(), resolved) == nullptr) {
        return std::nullopt;
    }
    const std::string folder = resolved;
    return (folder == "/" ? std::string() : folder) + "/" + baseName(trimmed);
}

} // namespace

XdgTrash::XdgTrash(std::string dataHome) : dataHome_(std::move(dataHome)) {}

std::string XdgTrash::trashInfo(const std::string& location, std::time_t deleted) {
    std::tm local{};
    ::localtime_r(&deleted, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + encodedPath(location) + "\nDeletionDate=" + stamp + "\n";
}

std::optional<std::string> XdgTrash::moveToTrash(const std::string& given) const {
    const auto path = absolute(given);
    struct stat item {};
    if (!path || ::lstat(path->c_str(), &item) != 0) {
        return refusal(given, std::strerror(errno));
    }
    if (*path == "/" || baseName(*path) == "." || baseName(*path) == "..") {
        return refusal(given, "it is not a file or folder that can be trashed");
    }

    // The home trash serves files on its own volume; a file elsewhere goes to its volume's trash, since
    // moving it home would mean copying.
    std::string trash = dataHome_ + "/Trash";
    std::string location = *path;
    if (makeFolders(dataHome_)) {
        return refusal(given, "the data folder " + dataHome_ + " cannot be made");
    }
    struct stat home {};
    if (::stat(dataHome_.c_str(), &home) != 0) {
        return refusal(given, std::strerror(errno));
    }
    if (home.st_dev != item.st_dev) {
        const std::string top = topFolder(parentOf(*path), item.st_dev);
        trash = volumeTrash(top);
        if (trash.empty()) {
            return refusal(given, "its volume has no trash this account can use");
        }
        location = top == "/" ? path->substr(1) : path->substr(top.size() + 1);
    } else if (!privateFolder(trash)) {
        return refusal(given, "the trash folder " + trash + " cannot be made");
    }
    const std::string files = trash + "/files";
    const std::string info = trash + "/info";
    if (!privateFolder(files) || !privateFolder(info)) {
        return refusal(given, "the trash folder " + trash + " cannot be made");
    }

    // The record is created first and exclusively: it claims the name against other trashers.
    const std::string name = baseName(*path);
    const std::string record = XdgTrash::trashInfo(location, std::time(nullptr));
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string candidate = attempt == 1 ? name : name + "." + std::to_string(attempt);
        const std::string infoPath = info + "/" + candidate + ".trashinfo";
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return refusal(given, std::strerror(errno));
        }
        const bool written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            ::unlink(infoPath.c_str());
            return refusal(given, "its trash record could not be written");
        }
        const std::string target = files + "/" + candidate;
        if (::renameat2(AT_FDCWD, path->c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            return std::nullopt;
        }
        const int error = errno;
        ::unlink(infoPath.c_str());
        if (error == EEXIST) {
            continue; // a stray file without its record holds the name
        }
        return refusal(given, std::strerror(error));
    }
    return refusal(given, "the trash has no free name for it");
}

} // namespace owl
