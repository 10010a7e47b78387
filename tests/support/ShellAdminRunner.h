#pragma once

#include "platform/AdminRunner.h"
#include "system/Run.h"

#include <string>
#include <vector>

namespace owl::test {

// Runs each command with /bin/sh as the test's own user (root where the scripts need it), the way the
// prompt would once answered; records the commands. A failing command gives its status and output.
class ShellAdminRunner final : public AdminRunner {
public:
    std::optional<AdminError> run(std::string_view command) override {
        commands.emplace_back(command);
        const RunResult result = owl::run("/bin/sh", {"-c", std::string(command)});
        if (result.status == 0) {
            return std::nullopt;
        }
        return AdminError{result.status, result.output};
    }
    std::vector<std::string> commands;
};

} // namespace owl::test
