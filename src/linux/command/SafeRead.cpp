#include "linux/command/SafeRead.h"

#include "agent/HoldsStore.h"
#include "base/Descriptor.h"
#include "base/Text.h"
#include "base/Translation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace owl::command {

namespace {

// What is wrong with a file, said after its name: "skipped FILE: cannot be read (…)".
std::string unreadable(int err) {
    // TRANSLATORS: what is wrong with a file, after its name; %s is the system's reason.
    return fill(tr("cannot be read (%s)"), {errorText(err)});
}

std::string tooLarge(std::size_t limit) {
    // TRANSLATORS: what is wrong with a file, after its name; %d is its largest size in bytes.
    return fill(trn("is larger than %d byte", "is larger than %d bytes", limit), {std::to_string(limit)});
}

} // namespace

int openBounded(const std::string& path, std::size_t limit, std::string& problem, bool& missing) {
    missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (err == ELOOP || (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))) {
            // TRANSLATORS: what is wrong with a file, after its name.
            problem = tr("is a link");
        } else if (err == ENOENT) {
            missing = true;
            // TRANSLATORS: what is wrong with a file, after its name.
            problem = tr("is missing");
        } else {
            problem = unreadable(err);
        }
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        problem = unreadable(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = Holds::notRegularText(st.st_mode);
    } else if (static_cast<unsigned long long>(st.st_size) > limit) {
        problem = tooLarge(limit);
    } else {
        // Reads may wait from here on, as for any regular file.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    ::close(fd);
    return -1;
}

FileRead readBounded(const std::string& path, std::size_t limit) {
    FileRead result;
    const Descriptor fd(openBounded(path, limit, result.problem, result.missing));
    if (fd.fd < 0) {
        return result;
    }
    // As large as the file now is, and a byte more to see it grow; never the whole limit up front.
    struct stat st {};
    const std::size_t expected = ::fstat(fd.fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : limit;
    std::string bytes(std::min(limit, expected) + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd.fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            result.problem = unreadable(errno);
            return result;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
        if (filled == bytes.size() && bytes.size() <= limit) {
            bytes.resize(std::min(limit + 1, bytes.size() * 2)); // it grew while being read
        }
    }
    if (filled > limit) {
        result.problem = tooLarge(limit);
        return result;
    }
    bytes.resize(filled);
    result.bytes = std::move(bytes);
    return result;
}

} // namespace owl::command
