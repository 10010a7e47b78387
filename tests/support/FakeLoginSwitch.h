/*
 * Holds the switch position and logs each set(), repeats included; writing on directly changes the
 * position without a log entry.
 */
#pragma once

#include "ui/LoginSwitch.h"

#include <vector>

namespace owl::test {

class FakeLoginSwitch final : public LoginSwitch {
public:
    bool isOn() override { return on; }
    void set(bool value) override {
        on = value;
        sets.push_back(value);
    }
    bool on = false;
    std::vector<bool> sets;
};

} // namespace owl::test
