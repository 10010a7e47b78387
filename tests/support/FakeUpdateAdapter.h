/*
 * Reports updater state from fields the test sets, and only counts requests to check or install,
 * so neither changes that state.
 */
#pragma once

#include "app/UpdateAdapter.h"

#include <functional>

namespace owl::test {

class FakeUpdateAdapter final : public UpdateAdapter {
public:
    bool running() const override { return isRunning; }
    bool automaticChecks() const override { return automatic; }
    void setAutomaticChecks(bool on) override { automatic = on; }
    void check() override { ++checks; }
    void installIfIdle() override { ++installAsks; }
    bool relaunching() const override { return isRelaunching; }
    void setOnWaiting(std::function<void()> handler) override { onWaiting = std::move(handler); }

    bool isRunning = true;
    bool automatic = false;
    bool isRelaunching = false;
    int checks = 0;
    int installAsks = 0;
    // Stored but not called by the fake itself; a test invokes it to act out a waiting update.
    std::function<void()> onWaiting;
    std::function<bool()> canRelaunch;
};

} // namespace owl::test
