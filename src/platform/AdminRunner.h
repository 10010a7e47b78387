#pragma once

#include "platform/AdminError.h"

#include <optional>
#include <string_view>

namespace owl {

// Runs shell commands as root behind the system's administrator password prompt.
class AdminRunner {
public:
    virtual ~AdminRunner() = default;
    // Runs command with /bin/sh as root after the prompt; blocks until it ends. Nothing on success;
    // number -128 when the user dismissed the prompt, the command's exit status and error output when
    // it failed.
    virtual std::optional<AdminError> run(std::string_view command) = 0;
};

} // namespace owl
