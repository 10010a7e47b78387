#pragma once

#include "app/UpdateAdapter.h"
#include "platform/UpdateFramework.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace owl {

class Loop;
class UrlOpener;

// The roles the updater works with; the caller keeps them alive as long as the updater.
struct UpdaterRoles {
    UpdateFramework& framework;
    Loop& loop;
    UrlOpener& browser;
};

// Adapts the update framework to the app's rule: an update installs and relaunches the app only
// while the app is idle (canRelaunch). An update that comes while it is busy waits, and installs at
// the next idle poll (installIfIdle) or an idle check. Main thread only; keep it for the life of the
// process, since the framework calls back into it.
class Updater final : public UpdateAdapter, private UpdateFramework::Delegate {
public:
    // Starts the framework, unless in test mode; running() tells whether it came up.
    Updater(UpdaterRoles roles, std::function<bool()> canRelaunch, bool testMode);
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // The framework started.
    bool running() const override { return running_; }
    // The framework announced that it relaunches the app now.
    bool relaunching() const override { return relaunching_; }
    // An update is waiting for the app to be idle.
    bool waiting() const { return static_cast<bool>(ready_); }

    // The framework's automatic checks; false, and never changed, while it is not running.
    bool automaticChecks() const override;
    void setAutomaticChecks(bool on) override;

    // The user asked to check: installs a waiting update when idle (else calls the waiting handler),
    // or lets the framework check, or opens the update page when the framework is not running.
    void check() override;
    // Installs a waiting update and relaunches, if the app is idle now.
    void installIfIdle() override;
    // Called whenever an update is held back because the app is busy.
    void setOnWaiting(std::function<void()> handler) override { onWaiting_ = std::move(handler); }

private:
    void updateFound(const std::string& version) override;
    bool postponeRelaunch(const std::string& version, UpdateFramework::Continuation install) override;
    bool willInstallOnQuit(const std::string& version, UpdateFramework::Continuation installNow) override;
    void willRelaunch() override;
    void cycleFinished(const std::optional<UpdateFramework::Error>& error) override;

    bool mayRelaunch() const;
    void installNow();
    void waitingNotice();

    UpdaterRoles roles_;
    std::function<bool()> canRelaunch_;
    bool testMode_;
    UpdateFramework::Continuation ready_;
    bool running_ = false;
    bool relaunching_ = false;
    std::function<void()> onWaiting_;
    std::shared_ptr<Updater*> self_; // tasks posted to the loop hold it weakly, so they outlive it safely
};

} // namespace owl
