#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace owl {

// One row of `systemd-inhibit --list --no-legend`, its columns as printed.
struct InhibitorRow {
    std::string who, uid, user, pid, comm, what, why, mode;

    bool operator==(const InhibitorRow&) const = default;
};

// Reads a row: WHO UID USER PID COMM WHAT WHY MODE, padded with spaces. WHO and WHY (and rarely COMM)
// hold spaces of their own, so the row is anchored on what cannot: the numbers UID and PID around
// USER, the WHAT words after COMM, and MODE ("block" or "delay") at the end. Absent when the line is
// no such row.
std::optional<InhibitorRow> parseInhibitorRow(std::string_view line);

// Whether the inhibitor keeps the machine or its screen awake: sleep, idle or handle-lid-switch is
// among its WHAT words.
bool keepsAwake(const InhibitorRow& row);

// The row as a compact JSON object with sorted keys (comm, mode, own, pid, uid, user, what, who,
// why); pid and uid, digits as parseInhibitorRow gives them, are numbers; ill-formed UTF-8 in the
// texts is replaced.
std::string inhibitorJson(const InhibitorRow& row, bool own);

} // namespace owl
