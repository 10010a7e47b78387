#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace owl::command {

// What a process table says about one process.
struct ProcessFields {
    pid_t parent = 0;
    std::string session;  // the session id, or the terminal where there is no /proc
    std::string command;  // the short command name
    std::string terminal; // "pts/3", "tty2", or "" without one
};

// Reads the fields of process pid; absent when it has gone.
using FieldsReader = std::function<std::optional<ProcessFields>(pid_t)>;

// The fields from /proc/PID/stat.
std::optional<ProcessFields> procFields(pid_t pid);

// The fields from the text of /proc/PID/stat; the command name may hold spaces and parentheses.
std::optional<ProcessFields> parseStatFields(std::string_view stat);

// The process that lives as long as the calling session, and a name for it ("claude on pts/3").
struct SessionProcess {
    pid_t pid = 0;
    std::string name;
};

// The oldest ancestor of self in its session, normally the terminal's shell. When self leads its
// own session (setsid), its parent is the caller; a shell without a terminal leading a session only to
// run self is a throw-away one an agent started, and the agent above it is what lives on. The name is
// the program just below the leader and the terminal.
std::optional<SessionProcess> findSession(pid_t self, pid_t parent, const FieldsReader& fields);

} // namespace owl::command
