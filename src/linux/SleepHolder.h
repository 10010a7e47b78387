#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace owl {

// The fields of /proc/PID/stat that identify a process.
struct ProcStat {
    char state = '?';            // R, S, D, Z (zombie), X (dead), ...
    pid_t processGroup = 0;      // field 5
    std::uint64_t startTime = 0; // field 22, clock ticks since boot
};

// Parses the text of /proc/PID/stat; the command name may hold spaces and parentheses.
std::optional<ProcStat> parseProcStat(std::string_view text);

// Reads /proc/PID/stat of the running system; absent when there is no such process.
std::optional<ProcStat> readProcStat(pid_t pid);

// The arguments in /proc/PID/cmdline; absent when there is no such process.
std::optional<std::vector<std::string>> readProcCommandLine(pid_t pid);

// The effective user of process pid, as the owner of /proc/PID; absent when there is no such process.
std::optional<uid_t> readProcOwner(pid_t pid);

// The process that keeps the inhibitor: its pid and start time tell it apart from a later process
// that happens to get the same pid.
struct HolderRecord {
    pid_t pid = 0;
    std::uint64_t startTime = 0;

    bool operator==(const HolderRecord&) const = default;
};

// "pid=1234\nstart=5678\n".
std::string holderRecordText(const HolderRecord& record);

// The record in text; absent when it is malformed.
std::optional<HolderRecord> parseHolderRecord(std::string_view text);

// Whether the recorded holder still runs: the pid exists, is not a zombie, and started at the
// recorded time.
bool holderAlive(const HolderRecord& record, const std::optional<ProcStat>& stat);

// What the holder process is: the user it runs as and its exact command line. A record naming any
// other process (another program of the same user, a look-alike of another user's) is no holder, and
// nothing is ever signalled for it.
struct HolderIdentity {
    uid_t owner = 0;
    std::vector<std::string> command;
};

// Whether pid runs as identity's owner with identity's command line.
bool isHolderProcess(pid_t pid, const HolderIdentity& identity);

// File names inside the state folder.
namespace HolderFiles {
inline constexpr std::string_view record = "holder";
inline constexpr std::string_view errors = "holder.log";
inline constexpr std::string_view lock = "lock";
// The users root's holder keeps awake for, one uid a line; each one's leaving counts.
inline constexpr std::string_view askers = "askers";
} // namespace HolderFiles

// A small file of the holder's state read as hold files are: never through a link, never a FIFO or
// device (one there would block the reader or feed it without end), and at most 4 KiB. Absent with
// errno set otherwise.
std::optional<std::string> readRecordText(const std::string& path);

// What the state folder says about the holder.
struct HolderReading {
    bool readable = false;              // false: the record exists but could not be read
    std::optional<HolderRecord> record; // the record, when one is there and well formed
    bool alive = false;                 // the recorded holder still runs, and is the holder
};

// Reads the record in stateFolder and checks its holder against the running system.
HolderReading readHolder(const std::string& stateFolder, const HolderIdentity& identity);

// Whether sleep is disabled: the recorded holder is alive. Absent when the record cannot be read.
std::optional<bool> sleepDisabledNow(const std::string& stateFolder, const HolderIdentity& identity);

} // namespace owl
