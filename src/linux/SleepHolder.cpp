/*
 * Tells whether the process recorded in a state folder still runs and is the expected holder.
 * readHolder parses the record's pid and start time, then checks them against /proc: holderAlive
 * compares state and start time, isHolderProcess the owner and command line. Both are needed,
 * since the first rules out a reused pid and the second a record naming some other program.
 * Failures come back as absent values, and readHolder relies on the errno readRecordText leaves to
 * tell a missing record from an unreadable one.
 */
#include "linux/SleepHolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <vector>

namespace owl {

namespace {

// Accepts text only when it is a number from end to end: 12x, a leading space or plus sign, empty
// text and a value too large for Number all give nothing.
template <typename Number>
std::optional<Number> number(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || rest != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// The whole of a small file; absent with errno set when it cannot be read.
std::optional<std::string> readText(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
            // A short read is the end of these files (records, /proc), which spares a call each poll.
            if (static_cast<size_t>(n) < sizeof buffer) {
                ::close(fd);
                return text;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // n is 0 here for an empty file or one that exactly fills the buffer: 4096 bytes take the
        // first read and the second finds the end. A failed read's errno is saved because close
        // may change it.
        const int error = n == 0 ? 0 : errno;
        ::close(fd);
        if (error != 0) {
            errno = error;
            return std::nullopt;
        }
        return text;
    }
}

} // namespace

std::optional<ProcStat> parseProcStat(std::string_view text) {
    // The name sits in parentheses and may contain ") "; the fields after the last ')' are plain.
    const auto close = text.rfind(')');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<std::string_view> fields; // fields[0] is field 3 (state)
    std::string_view rest = text.substr(close + 1);
    while (!rest.empty()) {
        const auto start = rest.find_first_not_of(" \n");
        if (start == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(start);
        const auto end = rest.find_first_of(" \n");
        fields.push_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    // fields[i] is field i + 3, so the start time, field 22, is fields[19] and needs 20 entries.
    // In "7 (a) b) S 1 7 ..." the last parenthesis makes S fields[0] and the second 7, the group,
    // fields[2].
    if (fields.size() < 20 || fields[0].size() != 1) {
        return std::nullopt;
    }
    auto group = number<pid_t>(fields[2]);
    auto start = number<std::uint64_t>(fields[19]);
    if (!group || !start) {
        return std::nullopt;
    }
    return ProcStat{fields[0][0], *group, *start};
}

std::optional<ProcStat> readProcStat(pid_t pid) {
    if (pid <= 0) {
        return std::nullopt;
    }
    const auto text = readText("/proc/" + std::to_string(pid) + "/stat");
    return text ? parseProcStat(*text) : std::nullopt;
}

std::optional<std::vector<std::string>> readProcCommandLine(pid_t pid) {
    if (pid <= 0) {
        return std::nullopt;
    }
    const auto text = readText("/proc/" + std::to_string(pid) + "/cmdline");
    if (!text) {
        return std::nullopt;
    }
    std::vector<std::string> arguments;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        arguments.emplace_back(rest.substr(0, end));
        // A zero byte ends each argument, so the last one leaves no extra empty entry, while an
        // empty argument in between is kept.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return arguments;
}

std::optional<uid_t> readProcOwner(pid_t pid) {
    struct stat st {};
    if (pid <= 0 || ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0) {
        return std::nullopt;
    }
    return st.st_uid;
}

std::string holderRecordText(const HolderRecord& record) {
    return "pid=" + std::to_string(record.pid) + "\nstart=" + std::to_string(record.startTime) + "\n";
}

// Lines may come in either order, blank ones are skipped and a repeated key takes its last value,
// but any other line spoils the record. Pids of 1 and below are refused, as they mean init or, to
// kill, whole groups of processes.
std::optional<HolderRecord> parseHolderRecord(std::string_view text) {
    std::optional<pid_t> pid;
    std::optional<std::uint64_t> start;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.starts_with("pid=")) {
            pid = number<pid_t>(line.substr(4));
        } else if (line.starts_with("start=")) {
            start = number<std::uint64_t>(line.substr(6));
        } else if (!line.empty()) {
            return std::nullopt;
        }
    }
    if (!pid || !start || *pid <= 1) {
        return std::nullopt;
    }
    return HolderRecord{*pid, *start};
}

// A reused pid shows by its start time: a record of pid 1234 and start 5678 does not match a
// process 1234 started at 9000.
bool holderAlive(const HolderRecord& record, const std::optional<ProcStat>& stat) {
    return stat && stat->state != 'Z' && stat->state != 'X' && stat->startTime == record.startTime;
}

std::optional<std::string> readRecordText(const std::string& path) {
    constexpr off_t largest = 4096;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else if (st.st_size > largest) {
        error = EFBIG;
    }
    std::string text;
    if (error == 0) {
        // One byte above the limit, so a file that grew after fstat reads as 4097 bytes and is
        // refused, not cut short.
        char buffer[largest + 1];
        ssize_t n = 0;
        while ((n = ::read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
        }
        if (n < 0) {
            error = errno;
        } else if (n > largest) {
            error = EFBIG;
        } else {
            text.assign(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return text;
}

// An empty command is refused first because front() below needs an element. A process that is gone
// has no owner, which never equals identity's.
bool isHolderProcess(pid_t pid, const HolderIdentity& identity) {
    if (identity.command.empty() || readProcOwner(pid) != identity.owner) {
        return false;
    }
    auto command = readProcCommandLine(pid);
    if (!command || command->size() != identity.command.size()) {
        return false;
    }
    // A program given by name alone matches it in any folder: the holder another installation started.
    const std::string& program = identity.command.front();
    if (program.find('/') == std::string::npos) {
        const auto slash = command->front().rfind('/');
        command->front().erase(0, slash == std::string::npos ? 0 : slash + 1);
    }
    return *command == identity.command;
}

HolderReading readHolder(const std::string& stateFolder, const HolderIdentity& identity) {
    HolderReading reading;
    const std::string path = stateFolder + "/" + std::string(HolderFiles::record);
    const auto text = readRecordText(path);
    if (!text) {
        // No folder or no record means no holder; anything else leaves the state unknown.
        reading.readable = errno == ENOENT;
        return reading;
    }
    reading.readable = true;
    // A malformed record leaves record absent and alive false but readable true, so
    // sleepDisabledNow answers false for it, not absent.
    reading.record = parseHolderRecord(*text);
    reading.alive = reading.record && holderAlive(*reading.record, readProcStat(reading.record->pid)) &&
                    isHolderProcess(reading.record->pid, identity);
    return reading;
}

std::optional<bool> sleepDisabledNow(const std::string& stateFolder, const HolderIdentity& identity) {
    const HolderReading reading = readHolder(stateFolder, identity);
    if (!reading.readable) {
        return std::nullopt;
    }
    return reading.alive;
}

} // namespace owl
