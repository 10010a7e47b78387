/*
 * Finds the process whose lifetime stands for the caller's session by climbing the process tree.
 * findSession does the climbing through the reader it is handed; procFields has the shape of such
 * a reader, fetching one process's stat text and passing it to parseStatFields, which gets the
 * terminal's name from terminalName. Nothing is kept between calls, and an ancestor that has gone
 * ends the climb early instead of failing it.
 */
#include "linux/command/Session.h"

#include "base/Descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <sstream>
#include <vector>

namespace owl::command {

namespace {

// The major number sits in bits 8 to 19, the minor in the low byte and bits 20 to 31. So 34819
// (0x8803) is major 136, minor 3: "pts/3". Each pts major covers 256 terminals, so major 137,
// minor 4 is "pts/260".
std::string terminalName(long long ttyNr) {
    const long long major = (ttyNr >> 8) & 4095;
    const long long minor = (ttyNr & 255) | ((ttyNr >> 12) & 1048320);
    if (major >= 136 && major <= 143) {
        return "pts/" + std::to_string((major - 136) * 256 + minor);
    }
    if (major == 4 && minor < 64) {
        return "tty" + std::to_string(minor);
    }
    return "";
}

bool isShell(std::string_view name) {
    for (std::string_view shell : {"sh", "bash", "dash", "zsh", "ksh", "mksh", "fish"}) {
        if (name == shell) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<ProcessFields> parseStatFields(std::string_view stat) {
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return std::nullopt;
    }
    std::istringstream rest{std::string(stat.substr(close + 1))};
    std::string state;
    long long parent = 0, group = 0, session = 0, tty = 0;
    // The group is read only to step past it to the session.
    if (!(rest >> state >> parent >> group >> session >> tty)) {
        return std::nullopt;
    }
    ProcessFields f;
    f.parent = static_cast<pid_t>(parent);
    f.session = std::to_string(session);
    f.command = std::string(stat.substr(open + 1, close - open - 1));
    f.terminal = terminalName(tty);
    return f;
}

std::optional<ProcessFields> procFields(pid_t pid) {
    const Descriptor fd(::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.fd < 0) {
        return std::nullopt;
    }
    std::array<char, 4096> buffer{};
    const ssize_t got = ::read(fd.fd, buffer.data(), buffer.size());
    if (got <= 0) {
        return std::nullopt;
    }
    return parseStatFields(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
}

std::optional<SessionProcess> findSession(pid_t self, pid_t parent, const FieldsReader& fields) {
    const auto own = fields(self);
    if (!own || own->session.empty()) {
        return std::nullopt;
    }
    const std::string key = own->session;
    pid_t current = self;
    ProcessFields at = *own;
    pid_t below = 0;
    std::string belowCommand;
    while (at.parent > 1) {
        const pid_t candidate = at.parent;
        const auto up = fields(candidate);
        if (!up || up->session != key) {
            break;
        }
        below = current;
        belowCommand = at.command;
        current = candidate;
        at = *up;
    }
    // Clearing below matters: belowCommand names a process of the session just left.
    const auto leave = [&](pid_t to) {
        current = to;
        const auto there = fields(to);
        at = there.value_or(ProcessFields{});
        if (!there) {
            at.parent = 0;
        }
        below = 0;
    };
    if (current == self) {
        // This command leads its own session (started through setsid): its parent is the caller.
        if (parent <= 1) {
            return std::nullopt;
        }
        leave(parent);
    } else if (current == parent && at.terminal.empty() && isShell(at.command) && at.parent > 1) {
        // An agent 500 starts shell 600 in a new session, which runs self 601: the climb stops at
        // 600, the parent, and this moves on to 500.
        leave(at.parent);
    }
    std::string label = at.command;
    // With shell 100, claude 200 and self 300, the climb ends at 100 with below 200, so the label
    // is "claude". When only self is below, the leader's own name serves.
    if (below != 0 && below != self && !belowCommand.empty()) {
        label = belowCommand;
    }
    if (label.empty()) {
        label = "session";
    }
    SessionProcess found;
    found.pid = current;
    found.name = at.terminal.empty() ? label + " (session " + std::to_string(current) + ")"
                                     : label + " on " + at.terminal;
    return found;
}

} // namespace owl::command
