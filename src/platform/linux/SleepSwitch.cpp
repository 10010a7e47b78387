/*
 * Turns sleep blocking on and off by starting and ending a detached systemd-inhibit process, the
 * holder. Both switches take SwitchLock and then read the holder's record in the state folder,
 * which is how a later call finds the process. disableSleep records a new holder before it waits
 * for logind to list it, and undoes both if that fails. enableSleep ends the recorded holder first
 * and removes the record only after that.
 */
#include "platform/linux/SleepSwitch.h"

#include "platform/linux/DetachedProcess.h"
#include "platform/linux/InhibitorList.h"
#include "platform/linux/SleepHolder.h"
#include "system/Run.h"
#include "ui/Copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

namespace owl {

namespace {

// How long logind gets to list a fresh inhibitor.
constexpr auto confirmWithin = std::chrono::seconds(5);

// Reads errno, so it has to run before another call can change it.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// A descriptor closed when it goes out of scope.
struct Fd {
    // -1 means nothing to close; SwitchLock starts that way and fills it in later.
    int fd = -1;
    explicit Fd(int value) : fd(value) {}
    ~Fd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // A copy would close the same descriptor twice.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Makes the state folder if missing and checks nobody but its owner, the caller, can change it.
std::optional<std::string> prepareFolder(const std::string& folder) {
    // The umask cuts mkdir's mode (0077 would leave 0700), so a folder just made gets its mode set
    // again. An existing folder is only checked, not changed.
    if (::mkdir(folder.c_str(), 0755) == 0) {
        ::chmod(folder.c_str(), 0755);
    } else if (errno != EEXIST) {
        return systemError("cannot create " + folder);
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        return systemError("cannot inspect " + folder);
    }
    // Mode 0755 passes; 0775 fails, since 0775 & 022 is 020. A link fails as well, because lstat
    // looks at the link itself.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
        return folder + " is not a folder that only its owner can change";
    }
    return std::nullopt;
}

std::string path(const HelperSettings& settings, std::string_view name) {
    return settings.stateFolder + "/" + std::string(name);
}

// Writes a temporary file beside the record and renames it over the record, so a reader finds the
// old text or the whole new one, not a part.
std::optional<std::string> writeRecord(const HelperSettings& settings, const HolderRecord& record) {
    const std::string final = path(settings, HolderFiles::record);
    const std::string temporary = final + "." + std::to_string(::getpid()) + ".tmp";
    const std::string text = holderRecordText(record);
    Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (fd.fd < 0) {
        return systemError("cannot write " + temporary);
    }
    // The order matters: the text is flushed and the mode set, whatever the umask left, before the
    // rename makes the file visible. A short write counts as failure.
    if (::write(fd.fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::fsync(fd.fd) != 0 || ::fchmod(fd.fd, 0644) != 0 ||
        ::rename(temporary.c_str(), final.c_str()) != 0) {
        // The message is built before unlink, which could change errno.
        const std::string error = systemError("cannot write " + final);
        ::unlink(temporary.c_str());
        return error;
    }
    return std::nullopt;
}

void removeRecord(const HelperSettings& settings) {
    ::unlink(path(settings, HolderFiles::record).c_str());
}

// What the failed holder wrote, trimmed, for the message.
std::string holderErrors(const HelperSettings& settings) {
    std::string text;
    Fd fd(::open(path(settings, HolderFiles::errors).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    char buffer[1024];
    ssize_t n = 0;
    // The size is tested before each read of up to 1024 bytes, so the text can reach 4095 + 1024 =
    // 5119 bytes. A file that did not open gives an empty text.
    while (fd.fd >= 0 && text.size() < 4096 && (n = ::read(fd.fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(n));
    }
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// True once the holder is gone, including when it was gone already; in that case no process group
// is touched. The callback reads the process afresh on each call, so it sees the present state
// rather than the one read here.
bool endHolder(const HolderRecord& record) {
    const auto stat = readProcStat(record.pid);
    if (!holderAlive(record, stat)) {
        return true;
    }
    return endProcessGroup(record.pid, stat->processGroup,
                           [&] { return !holderAlive(record, readProcStat(record.pid)); });
}

// The state folder, made ready and locked for one switch, so two switches never interleave.
struct SwitchLock {
    Fd fd{-1};
    std::string error;
    // Each step runs only if the one before it worked, and an empty error means the lock is held
    // until this object goes. O_CLOEXEC matters because flock belongs to the open file, so a
    // started program that inherited the descriptor would keep the lock after it is closed here.
    explicit SwitchLock(const HelperSettings& settings) {
        const std::string lockPath = path(settings, HolderFiles::lock);
        if (auto problem = prepareFolder(settings.stateFolder)) {
            error = *problem;
        } else if ((fd.fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) < 0) {
            error = systemError("cannot open " + lockPath);
        } else if (::flock(fd.fd, LOCK_EX) != 0) {
            error = systemError("cannot lock " + lockPath);
        }
    }
};

SwitchOutcome failure(std::string message) {
    return {1, "pmset: " + message};
}

} // namespace

// systemd-inhibit keeps its inhibitor as long as the command it wraps runs, so an endless sleep
// holds the block until the holder is ended.
std::vector<std::string> holderCommand(const std::string& systemdInhibit) {
    return {systemdInhibit,
            "--what=sleep:handle-lid-switch",
            "--mode=block",
            "--who=Owlstay",
            "--why=" + std::string(Copy::keepingAwake.xdg),
            "/usr/bin/sleep",
            "infinity"};
}

SwitchOutcome disableSleep(const HelperSettings& settings) {
    SwitchLock lock(settings);
    if (!lock.error.empty()) {
        return failure(lock.error);
    }
    const HolderReading current = readHolder(settings.stateFolder);
    // Switching on twice succeeds without a second holder; logind is not asked again.
    if (current.alive) {
        return {};
    }
    // A record of a dead holder goes first, so a failed start leaves none behind.
    removeRecord(settings);

    // Truncated, so holderErrors reads only what this holder writes.
    Fd errors(::open(path(settings, HolderFiles::errors).c_str(),
                     O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (errors.fd < 0) {
        return failure(systemError("cannot open " + path(settings, HolderFiles::errors)));
    }
    const Detached holder = startDetached(holderCommand(settings.tools.path("systemd-inhibit")), errors.fd);
    if (holder.pid <= 0) {
        return failure("cannot start the sleep inhibitor: " + holder.error);
    }
    const auto stat = readProcStat(holder.pid);
    const HolderRecord record{holder.pid, stat ? stat->startTime : 0};
    // Recorded at once, so a switch off can end it even if this process is stopped midway.
    if (auto problem = writeRecord(settings, record)) {
        // Without a record no later switch could find this holder, so it must not be left running.
        endHolder(record);
        return failure(*problem);
    }

    const auto end = std::chrono::steady_clock::now() + confirmWithin;
    std::string lastList;
    for (;;) {
        // Checked before each query, so a holder that died is reported at once with its own error
        // text instead of after the full wait.
        if (!holderAlive(record, readProcStat(holder.pid))) {
            removeRecord(settings);
            const std::string reason = holderErrors(settings);
            return failure("the sleep inhibitor could not be taken: " +
                           (reason.empty() ? std::string("systemd-inhibit ended at once") : reason));
        }
        const RunResult list =
            runRaw(settings.tools.path("busctl"),
                   {"--json=short", "--timeout=2", "call", "org.freedesktop.login1",
                    "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "ListInhibitors"});
        if (list.status == 0 && listsLidInhibitor(list.output, holder.pid)) {
            return {};
        }
        lastList = list.output;
        // Tested only after a query, so at least one is made, and a query begun just before the
        // deadline may finish after it.
        if (std::chrono::steady_clock::now() >= end) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    endHolder(record);
    removeRecord(settings);
    return failure("logind does not list the sleep inhibitor" + (lastList.empty() ? "" : ": " + lastList));
}

SwitchOutcome enableSleep(const HelperSettings& settings) {
    struct stat st {};
    // Tested before SwitchLock, which would create the folder. Errors other than a missing folder
    // go on and are left to the lock's own checks.
    if (::lstat(settings.stateFolder.c_str(), &st) != 0 && errno == ENOENT) {
        return {}; // not switched on since the machine started
    }
    SwitchLock lock(settings);
    if (!lock.error.empty()) {
        return failure(lock.error);
    }
    const HolderReading locked = readHolder(settings.stateFolder);
    // An unreadable record is a failure, not "off": a holder may still be running.
    if (!locked.readable) {
        return failure("cannot read " + path(settings, HolderFiles::record));
    }
    // When the holder will not end, the record stays so that a later switch can try again. No
    // record at all counts as success.
    if (locked.record && !endHolder(*locked.record)) {
        return failure("the sleep inhibitor (pid " + std::to_string(locked.record->pid) + ") would not end");
    }
    removeRecord(settings);
    return {};
}

} // namespace owl
