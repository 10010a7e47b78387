#pragma once

#include "platform/Inhibitors.h"

namespace owl::test {

// The login manager's list as the test sets it; absent: it cannot be asked. Counts the questions.
class FakeInhibitors final : public Inhibitors {
public:
    std::optional<std::vector<Inhibitor>> list() override {
        ++asked;
        return all;
    }
    std::optional<std::vector<Inhibitor>> all = std::vector<Inhibitor>{};
    int asked = 0;
};

} // namespace owl::test
