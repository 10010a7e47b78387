#pragma once

#include "platform/AdminRunner.h"

#include <string>

namespace owl {

// The administrator prompt of Linux desktops: polkit's pkexec runs "/bin/sh -c COMMAND" as root
// after its authentication agent has asked for the password.
class PkexecAdminRunner final : public AdminRunner {
public:
    // pkexec and sh are the tool paths to use (the tool table's "pkexec" and "sh").
    PkexecAdminRunner(std::string pkexec, std::string sh);

    std::optional<AdminError> run(std::string_view command) override;

private:
    std::string pkexec_;
    std::string sh_;
};

} // namespace owl
