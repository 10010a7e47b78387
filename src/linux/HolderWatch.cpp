/*
 * Works out which users a sleep holder serves and whether one of them still needs it. holderOwners
 * turns the lines askerLine writes into HolderOwner records through ownerFor, which settles where
 * a user's lock files, holds and log lie. ownerWatches then checks such a record, lock files first
 * and holds after, and tellOwner writes to its log; both take on the owner's file rights through
 * ActingAs while they run. holderPatience stands apart and gives the timing for asking again.
 */
#include "linux/HolderWatch.h"

#include "agent/AtomicWrite.h"
#include "agent/HoldsStore.h"
#include "base/Environment.h"
#include "base/Names.h"
#include "base/Paths.h"
#include "linux/SleepHolder.h"
#include "logic/Holds.h"
#include "system/Log.h"
#include "system/TestMode.h"

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace owl {

namespace {

// Programs that are the app: the tray app and the headless agent (the package's link names the former).
bool isAppProgram(std::string_view name) {
    return name == "Owlstay" || name == "owlstay-agent" || name == "owlstay-app";
}

// A path without a slash comes back whole, so a bare command name from a command line works too.
std::string baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The pid a running app wrote into its lock file, if the file is a plain one of owner's.
pid_t lockedPid(const std::string& lockFile, uid_t owner) {
    const auto text = readRecordText(lockFile);
    if (!text) {
        return 0;
    }
    pid_t pid = 0;
    const auto end = text->find_first_of("\n");
    // With no newline, end is npos and substr takes the whole text, so a file holding just the
    // number parses as well.
    const std::string_view digits = std::string_view(*text).substr(0, end);
    const auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // The number has to fill the whole first line: "4321\n" gives 4321, while "4321 x", an empty
    // line or a number too large for pid_t gives 0. Pid 1 and below are turned down too, so
    // callers can read 0 as "no app".
    if (error != std::errc() || rest != digits.data() + digits.size() || pid <= 1) {
        return 0;
    }
    // A lock file can outlive its app and the pid pass to another user's process, so the process
    // has to be owner's too.
    return readProcOwner(pid) == owner ? pid : 0;
}

bool appRuns(pid_t pid) {
    const auto stat = readProcStat(pid);
    // A zombie keeps its pid and /proc entry until its parent reaps it, so being listed there is
    // not enough to count as running.
    if (!stat || stat->state == 'Z' || stat->state == 'X') {
        return false;
    }
    char target[4096];
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    // readlink adds no terminating null, so the view below takes its length from n.
    const ssize_t n = ::readlink(exe.c_str(), target, sizeof target - 1);
    if (n > 0) {
        std::string_view path(target, static_cast<std::size_t>(n));
        if (path.ends_with(" (deleted)")) { // the package was updated under it: still the app
            // 10 is the length of " (deleted)" with its space: "/usr/bin/Owlstay (deleted)"
            // becomes "/usr/bin/Owlstay".
            path.remove_suffix(10);
        }
        return isAppProgram(baseName(path));
    }
    // Where the exe link cannot be read, the first command-line argument names the program; an
    // empty command line counts as not running.
    const auto commandLine = readProcCommandLine(pid);
    return commandLine && !commandLine->empty() && isAppProgram(baseName(commandLine->front()));
}

// Reads as owner: file rights drop to theirs for the scope (root's holder only; a no-op otherwise).
struct ActingAs {
    bool changed = false;
    explicit ActingAs(const HolderOwner& owner) {
        // Only the filesystem ids of the calling thread change. The effective uid stays 0, which
        // lets the destructor switch back.
        if (::geteuid() == 0 && owner.uid != 0) {
            ::setfsgid(owner.gid);
            ::setfsuid(owner.uid);
            changed = true;
        }
    }
    ~ActingAs() {
        if (changed) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    // A copy would bring root's rights back at the end of its own scope, while the original still
    // counts on the owner's.
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;
};

HolderOwner ownerFor(uid_t uid, const std::string& home) {
    HolderOwner owner;
    owner.uid = uid;
    // Starts with the slash, so it is appended to a folder's path as it is.
    const std::string lock = std::string("/").append(Names::bundleID).append(".lock");
    const std::string user = std::to_string(uid);
    if (uid == ::geteuid()) {
        owner.gid = ::getegid();
        const PathSet paths = computePaths(hostLayout(), home, processEnv);
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // A runtime folder that is unset or not absolute gives way to one in /tmp named by uid, as
        // "/tmp/owlstay-1000" for uid 1000.
        owner.lockFiles = {runtime != nullptr && runtime[0] == '/' ? std::string(runtime) + "/owlstay" + lock
                                                                   : "/tmp/owlstay-" + user + lock,
                           paths.support + lock};
        owner.holds = paths.holds;
        owner.log = paths.log;
        return owner;
    }
    // Their group as their home has it; where that says nothing, no group's rights at all.
    struct stat st {};
    constexpr gid_t noGroup = 65534;
    // The home has to belong to uid before its group counts; otherwise the reads would run with
    // the group of someone else's folder.
    owner.gid = ::stat(home.c_str(), &st) == 0 && st.st_uid == uid ? st.st_gid : noGroup;
    // Their environment is not ours to know: the places a session of theirs uses by default.
    const PathSet paths =
        computePaths(hostLayout(), home, [](std::string_view) { return std::optional<std::string>(); });
    // Here the /tmp place stands beside the runtime folder instead of replacing it, since which of
    // them their session used is unknown.
    owner.lockFiles = {"/run/user/" + user + "/owlstay" + lock, "/tmp/owlstay-" + user + lock,
                       paths.support + lock};
    owner.holds = paths.holds;
    owner.log = paths.log;
    return owner;
}

} // namespace

// Uid 1000 gives "1000:/home/me\n". The home goes in unescaped: holderOwners splits at the first
// colon, so later colons are harmless, but a newline in it would break the line in two.
std::string askerLine(uid_t uid, const std::string& home) {
    return std::to_string(uid) + ":" + home + "\n";
}

std::vector<HolderOwner> holderOwners(const std::string& stateFolder) {
    std::vector<HolderOwner> owners;
    std::string_view rest;
    const auto text = readRecordText(stateFolder + "/" + std::string(HolderFiles::askers));
    if (text) {
        rest = *text;
    }
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // Moves on before the line is checked, so a continue cannot meet the same line again. The
        // last line needs no newline.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        const auto colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos) {
            continue;
        }
        uid_t uid = 0;
        const auto [at, error] = std::from_chars(line.data(), line.data() + colon, uid);
        const std::string_view home = line.substr(colon + 1);
        // Digits have to fill everything before the colon and the home has to be absolute. A uid
        // already in owners is skipped, so its first valid line wins.
        if (error != std::errc() || at != line.data() + colon || !home.starts_with('/') ||
            std::any_of(owners.begin(), owners.end(), [uid](const HolderOwner& o) { return o.uid == uid; })) {
            continue;
        }
        owners.push_back(ownerFor(uid, std::string(home)));
    }
    // Also reached when the file exists but none of its lines was usable. Without an absolute HOME
    // the list stays empty.
    if (owners.empty()) {
        if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
            owners.push_back(ownerFor(::geteuid(), home));
        }
    }
    return owners;
}

bool ownerWatches(const HolderOwner& owner, double wallNow) {
    ActingAs as(owner);
    for (const std::string& lockFile : owner.lockFiles) {
        // A running app settles the answer, so the holds are read only when no lock file leads to
        // one.
        if (const pid_t pid = lockedPid(lockFile, owner.uid); pid > 0 && appRuns(pid)) {
            return true;
        }
    }
    return !splitHolds(Holds::readAll(owner.holds), wallNow, Holds::isAlive).alive.empty();
}

void tellOwner(const HolderOwner& owner, const std::string& message) {
    // New folders and files take the filesystem ids, so what is made here belongs to the owner,
    // not to root.
    ActingAs as(owner);
    // Where the app never ran, the log's folder is made for this one line.
    (void)makeFolders(owner.log.substr(0, owner.log.rfind('/')), privateFolderMode);
    LogFile(owner.log, false).write(message, std::chrono::system_clock::now());
}

HolderPatience holderPatience() {
    HolderPatience patience;
    const char* quiet = std::getenv("OWL_HOLDER_QUIET_MS");
    if (quiet == nullptr || elevatedBy(processEnv) || !testMode()) {
        return patience;
    }
    long ms = 0;
    const std::string_view text = quiet;
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    // Below 12, ms / 12 would round down to 0 and leave no pause between looks; the upper end is
    // one hour. 6000 gives a look every 500 ms. Anything else keeps the defaults.
    if (error == std::errc() && at == text.data() + text.size() && ms >= 12 && ms <= 3600000) {
        patience.quiet = std::chrono::milliseconds(ms);
        patience.every = std::chrono::milliseconds(ms / 12);
    }
    return patience;
}

} // namespace owl
