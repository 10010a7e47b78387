// The log file and its stamps, apart from the process's own log, so a small helper can write a user's
// log without the process-wide paths.
#include "system/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>

namespace owl {

namespace {

std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

// Writes all of data, retrying short writes; false when the descriptor refuses.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

std::string logStamp(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto millis = floor<milliseconds>(when);
    const auto secs = floor<seconds>(millis);
    const auto fraction = (millis - secs).count();
    const std::time_t t = system_clock::to_time_t(secs);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buffer[40];
    std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(buffer + n, sizeof buffer - n, ".%03dZ", static_cast<int>(fraction));
    return buffer;
}

LogFile::LogFile(std::string path, bool mirrorToTerminal)
    : path_(std::move(path)), mirror_(mirrorToTerminal) {}

void LogFile::write(std::string_view message, std::chrono::system_clock::time_point when) const {
    std::string line = logStamp(when);
    line.reserve(line.size() + message.size() + 2);
    line += ' ';
    line += message;
    line += '\n';

    std::lock_guard lock(logMutex());
    if (mirror_ && ::isatty(STDERR_FILENO)) {
        writeAll(STDERR_FILENO, line);
    }
    // Non-blocking, and only into a regular file: a FIFO in the log's place must not stop the app.
    constexpr int appending = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path_.c_str(), appending);
    if (fd < 0) {
        // Create the file with this line; if another process created it meanwhile, append instead
        // so its line is kept.
        fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            fd = ::open(path_.c_str(), appending);
        }
        if (fd < 0) {
            return;
        }
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    writeAll(fd, line);
    ::close(fd);
}

} // namespace owl
