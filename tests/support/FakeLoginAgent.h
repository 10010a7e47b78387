#pragma once

#include "platform/LoginAgent.h"

namespace owl::test {

// An agent file that exists or not as the test says; counts writes and removals.
class FakeLoginAgent final : public LoginAgent {
public:
    std::string path() override { return where; }
    std::optional<std::string> write() override {
        ++writes;
        if (writeFailure) {
            return writeFailure;
        }
        present = true;
        return std::nullopt;
    }
    bool exists() override { return present; }
    void remove() override {
        ++removals;
        present = false;
    }

    std::string where = "/home/me/.config/systemd/user/app.owlstay.service";
    bool present = false;
    std::optional<std::string> writeFailure;
    int writes = 0;
    int removals = 0;
};

} // namespace owl::test
