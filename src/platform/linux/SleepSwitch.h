#pragma once

#include "platform/linux/HelperSettings.h"

#include <string>
#include <vector>

namespace owl {

// How a switch ended: the tool's exit status and, on failure, the reason for standard error.
struct SwitchOutcome {
    int status = 0;
    std::string message;
};

// The inhibitor the holder runs: systemd-inhibit blocking sleep and the lid switch, around a command
// that waits forever.
std::vector<std::string> holderCommand(const std::string& systemdInhibit);

// disablesleep 1: starts the holder unless a live one is recorded, and returns once logind lists its
// inhibitor. A holder that fails or is not listed in time is ended and leaves no record.
SwitchOutcome disableSleep(const HelperSettings& settings);

// disablesleep 0: ends the recorded holder, if it still runs, and removes the record.
SwitchOutcome enableSleep(const HelperSettings& settings);

} // namespace owl
