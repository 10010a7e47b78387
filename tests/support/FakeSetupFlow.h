/*
 * Answers the setup questions from fields the test sets and keeps what it is told; show and close
 * drive visible, while bringToFront only counts and leaves a hidden window hidden.
 */
#pragma once

#include "app/SetupFlow.h"

#include <optional>

namespace owl::test {

class FakeSetupFlow final : public SetupFlow {
public:
    bool setupComplete() override { return complete; }
    bool offerSetupAgain() override { return offerAgain; }
    bool offerInstallCommand() override { return installCommand; }
    bool needsNoPassword() override { return noPassword; }
    void setHotkeyWorks(bool works) override { hotkeyWorks = works; }
    void show() override {
        ++shown;
        visible = true;
    }
    bool isVisible() const override { return visible; }
    void bringToFront() override { ++broughtToFront; }
    void setOnClose(std::function<void()> handler) override { onClose = std::move(handler); }
    // The user closes the window.
    void close() {
        // Cleared before the handler runs, so a handler that calls show() leaves the window
        // visible.
        visible = false;
        if (onClose) {
            onClose();
        }
    }

    bool complete = true;
    bool offerAgain = false;
    bool installCommand = false;
    bool noPassword = false;
    bool visible = false;
    int shown = 0;
    // Absent until the first call, which tells "never told" from false.
    std::optional<bool> hotkeyWorks; // as last told
    int broughtToFront = 0;
    std::function<void()> onClose;
};

} // namespace owl::test
