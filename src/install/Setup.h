#pragma once

#include "app/SetupFlow.h"
#include "install/Installer.h"
#include "install/SetupChecks.h"
#include "install/SetupWindow.h"

#include <string>

namespace owl {

class AdminRunner;
class Alerts;
class Clock;
class Loop;
class PreferencesStore;
class SetupView;
struct ToolTable;

// What the setup window works with.
struct SetupRoles {
    const ToolTable& tools;
    const Clock& clock;
    PreferencesStore& preferences;
    AdminRunner& admin;
    SetupView& view;
    Loop& loop;
    Alerts& alerts;
};

// Setup as the controller sees it: the checks, the installer and the window, made for this bundle and
// the account that runs it. Main thread only.
class Setup final : public SetupFlow {
public:
    Setup(SetupRoles roles, const std::string& bundlePath, std::string userName, SetupActions actions);

    bool setupComplete() override { return checks_.setupComplete(); }
    bool offerSetupAgain() override { return checks_.offerSetupAgain(); }
    bool offerInstallCommand() override { return checks_.offerInstallCommand(); }
    bool needsNoPassword() override { return checks_.setupMode() == SetupMode::finishOwn; }
    void show() override { window_.show(); }
    void setHotkeyWorks(bool works) override { window_.setHotkeyWorks(works); }
    bool isVisible() const override { return window_.isVisible(); }
    void bringToFront() override { window_.bringToFront(); }
    void setOnClose(std::function<void()> handler) override { window_.setOnClose(std::move(handler)); }

private:
    SetupChecks checks_;
    Installer installer_;
    SetupWindow window_;
};

} // namespace owl
