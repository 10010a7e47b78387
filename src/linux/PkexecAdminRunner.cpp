#include "linux/PkexecAdminRunner.h"

#include "base/Text.h"
#include "system/Child.h"

namespace owl {

namespace {
// pkexec's own exit statuses: the user dismissed the agent's dialog; no authorisation (refused, no
// agent, or pkexec failed).
constexpr int dismissed = 126;
constexpr int notAuthorized = 127;

// pkexec's words when it cannot ask at all: no agent registered and no terminal for its own, or no
// polkit daemon to ask.
bool cannotAsk(const std::string& message) {
    return message.find("authentication agent") != std::string::npos ||
           message.find("Error getting authority") != std::string::npos;
}
} // namespace

PkexecAdminRunner::PkexecAdminRunner(std::string pkexec, std::string sh)
    : pkexec_(std::move(pkexec)), sh_(std::move(sh)) {}

std::optional<AdminError> PkexecAdminRunner::run(std::string_view command) {
    // Only the error stream is kept, as the message of a failure; the command's output is dropped.
    const StartedChild child = startChild(
        {.path = pkexec_, .arguments = {sh_, "-c", std::string(command)}, .capture = Capture::errorOnly});
    if (!child.started()) {
        return AdminError{adminPromptUnavailable, pkexec_ + ": " + errorText(child.error)};
    }
    const std::string message = trimmed(utf8Lossy(readToEnd(child.output)));
    const auto waitStatus = waitForChild(child.pid);
    if (!waitStatus) {
        return AdminError{-1, "the status of pkexec was lost"};
    }
    const int status = exitStatusOf(*waitStatus);
    if (status == 0) {
        return std::nullopt;
    }
    if (status == notAuthorized && cannotAsk(message)) {
        return AdminError{adminPromptUnavailable, message};
    }
    if (status == dismissed) {
        return AdminError{adminPromptCancelled, message.empty() ? "User canceled." : message};
    }
    return AdminError{status, message};
}

} // namespace owl
