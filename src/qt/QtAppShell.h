#pragma once

#include "linux/DisplayChoice.h"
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

// What to draw on, from the environment, the display servers that answer and the platform plugins
// installed: a QApplication starts only where one can draw.
DisplayChoice displayChoice();

} // namespace owl
