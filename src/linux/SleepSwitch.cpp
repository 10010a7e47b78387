#include "linux/SleepSwitch.h"

#include "agent/AtomicWrite.h"
#include "base/Descriptor.h"
#include "base/Names.h"
#include "base/Paths.h"
#include "linux/DetachedProcess.h"
#include "linux/HolderWatch.h"
#include "linux/InhibitorList.h"
#include "linux/SleepHolder.h"
#include "system/Run.h"
#include "ui/Copy.h"

#include <fcntl.h>
#include <signal.h>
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

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Makes the state folder if missing and checks nobody but its owner, the caller, can change it. The
// root holder's is readable by all, so anyone can tell whether sleep is held; the user's own lives in
// the private runtime folder and stays private like it.
std::optional<std::string> prepareFolder(const HelperSettings& settings) {
    const std::string& folder = settings.stateFolder;
    const mode_t mode = folder == settings.userFolder ? 0700 : 0755;
    if (::mkdir(folder.c_str(), mode) == 0) {
        ::chmod(folder.c_str(), mode);
    } else if (errno != EEXIST) {
        return systemError("cannot create " + folder);
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        return systemError("cannot inspect " + folder);
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
        return folder + " is not a folder that only its owner can change";
    }
    return std::nullopt;
}

std::string path(const HelperSettings& settings, std::string_view name) {
    return settings.stateFolder + "/" + std::string(name);
}

std::optional<std::string> writeRecord(const HelperSettings& settings, const HolderRecord& record) {
    const std::string final = path(settings, HolderFiles::record);
    std::string temporary;
    const std::string text = holderRecordText(record);
    Descriptor fd(createTemporaryBeside(final, temporary));
    if (fd.fd < 0) {
        return systemError("cannot write beside " + final);
    }
    if (::write(fd.fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::fsync(fd.fd) != 0 || ::fchmod(fd.fd, 0644) != 0 ||
        ::rename(temporary.c_str(), final.c_str()) != 0) {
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
    Descriptor fd(::open(path(settings, HolderFiles::errors).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    char buffer[1024];
    ssize_t n = 0;
    while (fd.fd >= 0 && text.size() < 4096 && (n = ::read(fd.fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(n));
    }
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Ends the holder, and only it: a record naming any other process (a forged one, or a pid reused)
// has nothing to end, and nobody is signalled for it.
bool endHolder(const HelperSettings& settings, const HolderRecord& record) {
    if (!holderAlive(record, readProcStat(record.pid)) ||
        !isHolderProcess(record.pid, holderIdentity(settings))) {
        return true;
    }
    return endProcessGroup(record.pid, 0, [&] { return !holderAlive(record, readProcStat(record.pid)); });
}

// Adds the caller to the users the holder keeps awake for (a fresh holder: the caller alone). The
// caller who came through sudo or pkexec is the user they name.
std::optional<std::string> recordAsker(const HelperSettings& settings, bool fresh) {
    const std::string final = path(settings, HolderFiles::askers);
    std::string text;
    if (!fresh) {
        text = readRecordText(final).value_or("");
    }
    const std::string line = askerLine(settings.asker, homeOf(settings.asker));
    if (("\n" + text).find("\n" + line) != std::string::npos) {
        return std::nullopt;
    }
    if (text.size() + line.size() > 4096) {
        text.clear(); // the oldest askers give way; the caller counts
    }
    text += line;
    std::string temporary;
    Descriptor fd(createTemporaryBeside(final, temporary));
    if (fd.fd < 0) {
        return systemError("cannot write beside " + final);
    }
    if (::write(fd.fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::fchmod(fd.fd, 0644) != 0 || ::rename(temporary.c_str(), final.c_str()) != 0) {
        const std::string error = systemError("cannot write " + final);
        ::unlink(temporary.c_str());
        return error;
    }
    return std::nullopt;
}

// The state folder, made ready and locked while a switch reads or changes the record, so two
// switches never interleave there. The lock is held only for that, never while waiting on logind,
// and the wait for it is bounded: a holder stopped by SIGSTOP makes the others fail, not hang.
struct SwitchLock {
    Descriptor fd{-1};
    std::string error;
    explicit SwitchLock(const HelperSettings& settings) {
        const std::string lockPath = path(settings, HolderFiles::lock);
        if (auto problem = prepareFolder(settings)) {
            error = *problem;
            return;
        }
        if ((fd.fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) < 0) {
            error = systemError("cannot open " + lockPath);
            return;
        }
        const auto end = std::chrono::steady_clock::now() + settings.lockWait;
        while (::flock(fd.fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                error = systemError("cannot lock " + lockPath);
                return;
            }
            if (std::chrono::steady_clock::now() >= end) {
                error = "another switch has held " + lockPath + " for " +
                        std::to_string(settings.lockWait.count()) + " ms; nothing changed, try again";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};

// For the whole switch: a caller's job-control stop (^Z, or SIGTSTP relayed by sudo) is ignored,
// so the switch never stops midway. SIGSTOP cannot be ignored; the short lock covers that.
struct IgnoreJobStops {
    struct sigaction saved[3]{};
    static constexpr int signals[3] = {SIGTSTP, SIGTTIN, SIGTTOU};
    IgnoreJobStops() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        for (int i = 0; i < 3; ++i) {
            ::sigaction(signals[i], &ignore, &saved[i]);
        }
    }
    ~IgnoreJobStops() {
        for (int i = 0; i < 3; ++i) {
            ::sigaction(signals[i], &saved[i], nullptr);
        }
    }
    IgnoreJobStops(const IgnoreJobStops&) = delete;
    IgnoreJobStops& operator=(const IgnoreJobStops&) = delete;
};

// Holds back the signals that end a process while it starts the holder and records it: a holder
// without a record is one nothing would end. A signal that came meanwhile acts once the record is in.
struct DeferEndingSignals {
    sigset_t saved{};
    DeferEndingSignals() {
        sigset_t ending;
        ::sigemptyset(&ending);
        for (int signo : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
                          SIGXFSZ, SIGVTALRM, SIGPROF}) {
            ::sigaddset(&ending, signo);
        }
        ::sigprocmask(SIG_BLOCK, &ending, &saved);
    }
    ~DeferEndingSignals() { ::sigprocmask(SIG_SETMASK, &saved, nullptr); }
    DeferEndingSignals(const DeferEndingSignals&) = delete;
    DeferEndingSignals& operator=(const DeferEndingSignals&) = delete;
};

RunResult listInhibitors(const HelperSettings& settings) {
    return runRaw(settings.tools.path("busctl"),
                  {"--json=short", "--timeout=2", "call", "org.freedesktop.login1", "/org/freedesktop/login1",
                   "org.freedesktop.login1.Manager", "ListInhibitors"});
}

SwitchOutcome failure(std::string message) {
    const bool noLogin = message.find(noLoginManagerWords) != std::string::npos;
    return {noLogin ? Statuses::noLoginManager : 1, "pmset: " + message};
}

} // namespace

std::vector<std::string> holderCommand(const HelperSettings& settings) {
    return {settings.tools.path(holderProgram), settings.stateFolder};
}

HolderIdentity holderIdentity(const HelperSettings& settings) {
    const bool startsIt = settings.stateFolder == settings.userFolder || settings.callerIsRoot();
    return {
        settings.holderOwner,
        {startsIt ? settings.tools.path(holderProgram) : std::string(holderProgram), settings.stateFolder}};
}

namespace {

// The process recorded in folder, if it still runs: never taken for an unrecorded holder.
std::optional<pid_t> recordedPid(const std::string& folder) {
    if (folder.empty()) {
        return std::nullopt;
    }
    const auto text = readRecordText(folder + "/" + std::string(HolderFiles::record));
    const auto record = text ? parseHolderRecord(*text) : std::nullopt;
    return record && holderAlive(*record, readProcStat(record->pid)) ? std::optional<pid_t>(record->pid)
                                                                     : std::nullopt;
}

// The unrecorded holders of settings among logind's inhibitors.
std::vector<HolderRecord> unrecordedIn(const HelperSettings& settings,
                                       const std::vector<ListedInhibitor>& listed) {
    std::vector<HolderRecord> found;
    const auto recorded = recordedPid(settings.stateFolder);
    const auto other = recordedPid(settings.otherFolder);
    const HolderIdentity identity = holderIdentity(settings);
    for (const ListedInhibitor& entry : listed) {
        // The name alone could be anyone's: the process must also be the holder command, run by
        // the holder's user, and logind must say the same user took the lock.
        const auto pid = static_cast<pid_t>(entry.pid);
        if (entry.who != holderWho || entry.why != holderWhy || entry.mode != "block" ||
            entry.uid != settings.holderOwner || pid <= 1 || static_cast<std::uint64_t>(pid) != entry.pid ||
            recorded == pid || other == pid) {
            continue;
        }
        const auto stat = readProcStat(pid);
        if (!stat || stat->state == 'Z' || !isHolderProcess(pid, identity)) {
            continue;
        }
        found.push_back({pid, stat->startTime});
    }
    return found;
}

} // namespace

std::vector<HolderRecord> unrecordedHolders(const HelperSettings& settings) {
    const RunResult list = listInhibitors(settings);
    if (list.status != 0) {
        return {}; // no bus, no logind: nothing is held through it either
    }
    return unrecordedIn(settings, listedInhibitors(list.output));
}

std::optional<bool> sleepDisabled(const HelperSettings& settings) {
    return sleepDisabled(settings, [&settings]() -> std::optional<std::vector<ListedInhibitor>> {
        const RunResult list = listInhibitors(settings);
        if (list.status != 0) {
            return std::nullopt;
        }
        return listedInhibitors(list.output);
    });
}

std::optional<bool> sleepDisabled(const HelperSettings& settings, const InhibitorLister& list) {
    const bool own = !settings.userFolder.empty() && settings.userFolder != settings.stateFolder;
    const auto root = sleepDisabledNow(settings.stateFolder, holderIdentity(settings));
    const auto mine = own ? sleepDisabledNow(settings.userFolder, holderIdentity(settings.ownHolder()))
                          : std::optional<bool>(false);
    if (root == true || mine == true) {
        return true;
    }
    if (!root || !mine) {
        return std::nullopt;
    }
    // One listing answers for both holders; without logind nothing is held through it either.
    const auto listed = list();
    if (!listed) {
        return false;
    }
    return !unrecordedIn(settings, *listed).empty() ||
           (own && !unrecordedIn(settings.ownHolder(), *listed).empty());
}

namespace {

// Waits until logind lists record's holder; false, with the reason, when the holder ends first or
// logind has not listed it within confirmWithin.
bool confirmListed(const HelperSettings& settings, const HolderRecord& record, std::string& reason) {
    const auto end = std::chrono::steady_clock::now() + confirmWithin;
    std::string lastList;
    for (;;) {
        if (!holderAlive(record, readProcStat(record.pid))) {
            const std::string errors = holderErrors(settings);
            reason = "the sleep inhibitor could not be taken: " +
                     (errors.empty() ? std::string("the holder ended at once") : errors);
            return false;
        }
        const RunResult list = listInhibitors(settings);
        if (list.status == 0 && listsLidInhibitor(list.output, record.pid)) {
            return true;
        }
        lastList = list.output;
        if (std::chrono::steady_clock::now() >= end) {
            reason = "logind does not list the sleep inhibitor" + (lastList.empty() ? "" : ": " + lastList);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace

SwitchOutcome disableSleep(const HelperSettings& settings) {
    IgnoreJobStops stops;
    // A holder another switch started counts once logind lists it; one that logind never lists is
    // ended by whoever started it, and then this switch starts its own, once.
    for (int attempt = 0;; ++attempt) {
        HolderRecord record;
        bool started = false;
        {
            SwitchLock lock(settings);
            if (!lock.error.empty()) {
                return failure(lock.error);
            }
            const HolderReading current = readHolder(settings.stateFolder, holderIdentity(settings));
            if (current.alive && current.record) {
                if (auto problem = recordAsker(settings, false)) {
                    return failure(*problem);
                }
                record = *current.record;
            } else {
                removeRecord(settings);
                if (auto problem = recordAsker(settings, true)) {
                    return failure(*problem);
                }

                Descriptor errors(::open(path(settings, HolderFiles::errors).c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
                if (errors.fd < 0) {
                    return failure(systemError("cannot open " + path(settings, HolderFiles::errors)));
                }
                DeferEndingSignals deferred;
                const Detached holder = startDetached(holderCommand(settings), errors.fd);
                if (holder.pid <= 0) {
                    return failure("cannot start the sleep inhibitor: " + holder.error);
                }
                const auto stat = readProcStat(holder.pid);
                record = {holder.pid, stat ? stat->startTime : 0};
                // Recorded before anything can interrupt, so a switch off can always end it.
                if (auto problem = writeRecord(settings, record)) {
                    endHolder(settings, record);
                    return failure(*problem);
                }
                started = true;
            }
        }

        std::string reason;
        if (confirmListed(settings, record, reason)) {
            return {};
        }
        if (!started) {
            if (attempt == 0) {
                continue;
            }
            return failure(reason);
        }
        // Undone under the lock; a switch that meanwhile replaced the record keeps its own.
        endHolder(settings, record);
        SwitchLock lock(settings);
        if (lock.error.empty()) {
            if (const HolderReading now = readHolder(settings.stateFolder, holderIdentity(settings));
                now.record == record) {
                removeRecord(settings);
            }
        }
        return failure(reason);
    }
}

SwitchOutcome enableSleep(const HelperSettings& settings) {
    IgnoreJobStops stops;
    std::optional<HolderRecord> recorded;
    struct stat st {};
    const bool folder = !(::lstat(settings.stateFolder.c_str(), &st) != 0 && errno == ENOENT);
    if (folder) { // else none was recorded since the machine started
        SwitchLock lock(settings);
        if (!lock.error.empty()) {
            return failure(lock.error);
        }
        const HolderReading locked = readHolder(settings.stateFolder, holderIdentity(settings));
        if (!locked.readable) {
            return failure("cannot read " + path(settings, HolderFiles::record));
        }
        recorded = locked.record;
    }
    // Ended outside the lock (it may take seconds); the record goes only once its holder has.
    std::vector<HolderRecord> holders = unrecordedHolders(settings);
    if (recorded) {
        holders.insert(holders.begin(), *recorded);
    }
    for (const HolderRecord& holder : holders) {
        if (!endHolder(settings, holder)) {
            return failure("the sleep inhibitor (pid " + std::to_string(holder.pid) + ") would not end");
        }
    }
    if (recorded) {
        SwitchLock lock(settings);
        if (!lock.error.empty()) {
            return failure(lock.error);
        }
        if (readHolder(settings.stateFolder, holderIdentity(settings)).record == recorded) {
            removeRecord(settings);
        }
    }
    return {};
}

} // namespace owl
