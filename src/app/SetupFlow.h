#pragma once

#include <functional>

namespace owl {

// The setup window and the checks behind it, as the controller and the menu use them. Main thread only.
class SetupFlow {
public:
    virtual ~SetupFlow() = default;
    // The password-free rule works and the installed command, if any, is current.
    virtual bool setupComplete() = 0;
    // The installed command differs from the bundle's and setup was not yet offered for this version.
    virtual bool offerSetupAgain() = 0;
    // Setup would only install the command (the rule already works, the command is missing).
    virtual bool offerInstallCommand() = 0;
    // Switching needs no password here (the session's own inhibitor): setup's card is then only a
    // welcome, shown once, with open at login ticked.
    virtual bool needsNoPassword() = 0;
    // Shows the window in the mode the checks call for.
    virtual void show() = 0;
    // Whether the hot key answers, told before each show: the window names it only then.
    virtual void setHotkeyWorks(bool works) = 0;
    virtual bool isVisible() const = 0;
    virtual void bringToFront() = 0;
    // Called each time the user closes the window.
    virtual void setOnClose(std::function<void()> handler) = 0;
};

} // namespace owl
