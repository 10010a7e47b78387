#pragma once

#include "platform/ScreenKeeper.h"

#include <vector>

namespace owl::test {

// Records every request; keeps the screen on exactly when asked.
class FakeScreenKeeper final : public ScreenKeeper {
public:
    bool keepOn(bool on) override {
        requests.push_back(on);
        on_ = on;
        return true;
    }
    bool keepingOn() const override { return on_; }
    std::vector<bool> requests;

private:
    bool on_ = false;
};

} // namespace owl::test
