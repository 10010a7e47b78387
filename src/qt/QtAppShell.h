#pragma once

#include "platform/AppShell.h"

namespace owl {

// The application object of a Qt process, with or without a display.
class QtAppShell final : public AppShell {
public:
    explicit QtAppShell(bool display);

    void becomeAccessory() override;
    bool hasDisplay() const override { return display_; }
    std::string bundlePath() const override;

private:
    bool display_;
};

// True when a display server can be reached, so a QApplication can start.
bool displayAvailable();

} // namespace owl
