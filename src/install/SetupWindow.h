#pragma once

#include "base/Environment.h"
#include "install/Installer.h"
#include "install/Plans.h"
#include "platform/Loop.h"
#include "platform/SetupView.h"

#include <functional>
#include <optional>

namespace owl {

class Alerts;
class PreferencesStore;
class SetupChecks;

// What the window asks of the mover and of open at login. Empty functions count as "no offer made",
// "not read-only", "off" and "nothing to switch".
struct SetupActions {
    // Offers to move or copy the app into the applications folder; true when the copy there is
    // starting and this process ends.
    std::function<bool()> offerMove;
    // Whether the app runs from a read-only volume; absent when that cannot be told.
    std::function<std::optional<bool>()> onReadOnlyVolume;
    // Whether the app opens at login now.
    std::function<bool()> loginIsOn;
    // Turns opening at login on or off.
    std::function<void(bool)> setLogin;
    // Puts text on the clipboard.
    std::function<void(const std::string&)> copyText;
};

// The seconds after which the setup window closes itself: OWL_DRY_CLOSE_SETUP in test mode, when it
// reads as a finite decimal number without leading white space.
std::optional<double> dryCloseSetup(bool testMode, const EnvLookup& env);

// The one setup window of the app: what it offers, the install it runs and what a close records.
// Main thread only.
class SetupWindow {
public:
    SetupWindow(SetupView& view, Loop& loop, Alerts& alerts, PreferencesStore& preferences,
                SetupChecks& checks, Installer& installer, SetupActions actions,
                std::optional<double> closeAfter = dryCloseSetup(testMode(), processEnv));
    ~SetupWindow();
    SetupWindow(const SetupWindow&) = delete;
    SetupWindow& operator=(const SetupWindow&) = delete;

    // Brings the window up in the mode that fits now; a window already on screen only comes forward.
    void show();
    // Whether the hot key answers, so the cards name it only where pressing it works.
    void setHotkeyWorks(bool works) { hotkeyWorks_ = works; }
    bool isVisible() const;
    // Brings a window on screen to the front; nothing otherwise.
    void bringToFront();
    // Runs after every close, whether setup was completed, skipped or failed.
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

    SetupMode mode() const { return mode_; }

    // The window's actions: the default button of a mode's card, and closing.
    void setUp();
    void close();

private:
    void windowWillClose();
    void defaultButton();
    void focused();
    void finished(const Installer::Outcome& outcome, bool finish);

    SetupView& view_;
    Loop& loop_;
    Alerts& alerts_;
    PreferencesStore& preferences_;
    SetupChecks& checks_;
    Installer& installer_;
    SetupActions actions_;
    bool hotkeyWorks_ = true;
    std::optional<double> closeAfter_;
    SetupMode mode_ = SetupMode::finish;
    bool loginBoxEnabled_ = false;
    bool showingDone_ = false;
    // The terminal command shown while no password prompt can open, and the login choice it waits on.
    std::optional<std::string> terminalCommand_;
    std::optional<bool> loginWanted_;
    std::optional<Loop::TimerId> closeTimer_;
    std::function<void()> onClose_;
};

} // namespace owl
