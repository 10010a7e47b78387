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

// The bundle folder that contains executable: ".../X.app" for ".../X.app/Contents/MacOS/X",
// else the executable's own folder.
std::string bundlePathFor(const std::string& executable);

// True when a display server can be reached, so a QApplication can start.
bool displayAvailable();

} // namespace owl
