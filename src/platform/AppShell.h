#pragma once

#include <string>

namespace owl {

// The application object: how the process presents itself and how it ends.
class AppShell {
public:
    virtual ~AppShell() = default;
    // Keeps the app out of the Dock / task bar; it lives in the menu bar only.
    virtual void becomeAccessory() = 0;
    // True when windows, the tray and notices can be shown; false for a headless process.
    virtual bool hasDisplay() const = 0;
    // The app bundle's folder (".../Owlstay.app").
    virtual std::string bundlePath() const = 0;
};

} // namespace owl
