/*
 * Tells whether this process or another is the running copy, by trying for an exclusive lock on a
 * per-bundle file. The winner writes its pid and keeps the descriptor in held_ until destruction;
 * a loser reads the holder's pid.
 */
#include "linux/LockFileCopies.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <thread>

namespace owl {

namespace {

// The pid written in the lock file, if it holds one yet.
int readPid(int fd) {
    char buffer[32] = {};
    ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) {
        return 0;
    }
    // Parsing stops at the newline, so "1234\n" gives 1234; an empty or unparsable file gives 0.
    int pid = 0;
    auto [end, error] = std::from_chars(buffer, buffer + n, pid);
    (void)end;
    return error == std::errc() ? pid : 0;
}

} // namespace

LockFileCopies::LockFileCopies(std::string folder) : folder_(std::move(folder)) {}

LockFileCopies::~LockFileCopies() {
    if (held_ >= 0) {
        ::close(held_);
    }
}

std::vector<RunningCopy> LockFileCopies::running(std::string_view bundleID) {
    const int self = static_cast<int>(::getpid());
    // Locks belong to the open file, so opening it again here would conflict with our own lock.
    if (held_ >= 0) {
        return {{self, false}};
    }
    if (folder_.empty()) {
        return {};
    }
    const std::string path = folder_ + "/" + std::string(bundleID) + ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return {};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        const std::string text = std::to_string(self) + "\n";
        if (::ftruncate(fd, 0) == 0) {
            (void)!::pwrite(fd, text.data(), text.size(), 0);
        }
        held_ = fd;
        return {{self, false}};
    }
    // Another copy holds the lock; it writes its pid right after taking it.
    int pid = 0;
    // Waits up to 50 times 10 ms for the pid; after that the copy is reported with pid 0.
    for (int attempt = 0; attempt < 50 && pid == 0; ++attempt) {
        pid = readPid(fd);
        if (pid == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ::close(fd);
    return {{pid, false}};
}

} // namespace owl
