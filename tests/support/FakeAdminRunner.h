#pragma once

#include "platform/AdminRunner.h"

#include <string>
#include <vector>

namespace owl::test {

// Records each command and answers with outcome (success unless set).
class FakeAdminRunner final : public AdminRunner {
public:
    std::optional<AdminError> run(std::string_view command) override {
        commands.emplace_back(command);
        return outcome;
    }
    std::optional<AdminError> outcome;
    std::vector<std::string> commands;
};

} // namespace owl::test
