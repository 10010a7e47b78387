/*
 * Replaces files whole and creates chains of folders, with an absent result meaning success and a
 * text meaning failure. A write fills a temporary file in the target's own folder, since rename
 * can't cross file systems, then sets the mode, closes and renames. The first error is kept: it
 * skips the later steps except the close, and the temporary file is then removed.
 */
#include "agent/AtomicWrite.h"

#include "base/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace owl {

namespace {

// The process's umask, read without changing it (umask(2) would, for every thread at once).
mode_t currentUmask() {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[4096];
        const ssize_t got = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (got > 0) {
            text[got] = '\0';
            // The newline ties the match to a line start. It is 7 characters with "Umask:", and
            // strtoul skips the blank after them, so "0022" read in base 8 gives 022.
            if (const char* line = std::strstr(text, "\nUmask:")) {
                return static_cast<mode_t>(std::strtoul(line + 7, nullptr, 8)) & 0777;
            }
        }
    }
    return 022;
}

std::optional<std::string> writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    // write may take only part of the bytes, so each round goes on from done.
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errorText(errno);
        }
        done += static_cast<std::size_t>(wrote);
    }
    return std::nullopt;
}

} // namespace

int createTemporaryBeside(const std::string& path, std::string& temporary) {
    std::string name = path + ".XXXXXX.tmp";
    // The 4 is the length of ".tmp", which mkostemps must leave alone behind the six X.
    const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd >= 0) {
        temporary = std::move(name);
    }
    return fd;
}

std::optional<std::string> writeAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    std::string temporary;
    const int fd = createTemporaryBeside(path, temporary);
    if (fd < 0) {
        return errorText(errno);
    }
    std::optional<std::string> error = writeAll(fd, bytes);
    // The temporary file starts as 0600, so the private mode needs no change. Otherwise 0666 under
    // umask 022 becomes 0644.
    if (!error && mode != privateFileMode && ::fchmod(fd, mode & ~currentUmask()) != 0) {
        error = errorText(errno);
    }
    // close can report a late write error, so it has to come before the rename.
    if (::close(fd) != 0 && !error) {
        error = errorText(errno);
    }
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errorText(errno);
    }
    if (error) {
        ::unlink(temporary.c_str());
    }
    return error;
}

std::optional<std::string> makeFolders(const std::string& folder, mode_t mode) {
    if (folder.empty()) {
        return std::string("no folder given");
    }
    // The usual case, on every status write: the folder is there.
    if (struct stat st{}; ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return std::nullopt;
    }
    // Walk down from the root, creating what is missing.
    std::vector<std::string> prefixes;
    // The search starts at 1 to pass over the root slash: "/a/b/c" gives "/a" and "/a/b", and the
    // full path follows.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        prefixes.push_back(folder.substr(0, slash));
    }
    prefixes.push_back(folder);
    for (const auto& prefix : prefixes) {
        // A doubled or trailing slash yields a prefix such as "/a/", already handled as "/a".
        if (prefix.empty() || prefix.back() == '/') {
            continue;
        }
        if (::mkdir(prefix.c_str(), mode) == 0) {
            // The umask may have narrowed the mode; the folder is meant to have exactly this one.
            ::chmod(prefix.c_str(), mode);
            continue;
        }
        // Saved at once, because the stat below may overwrite errno.
        const int failure = errno;
        struct stat st {};
        if (failure == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            continue;
        }
        if (failure == EEXIST) {
            return prefix + " exists and is not a folder";
        }
        return errorText(failure);
    }
    return std::nullopt;
}

} // namespace owl
