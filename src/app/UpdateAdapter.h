#pragma once

#include <functional>

namespace owl {

// The update adapter as the controller drives it. Main thread only.
class UpdateAdapter {
public:
    virtual ~UpdateAdapter() = default;
    // The update framework came up and runs.
    virtual bool running() const = 0;
    // Whether it checks for updates on its own schedule.
    virtual bool automaticChecks() const = 0;
    virtual void setAutomaticChecks(bool on) = 0;
    // The user asked to check now.
    virtual void check() = 0;
    // Installs a waiting update if the app is idle now.
    virtual void installIfIdle() = 0;
    // The framework is about to relaunch the app to install an update.
    virtual bool relaunching() const = 0;
    // Called whenever an update is held back because the app is busy.
    virtual void setOnWaiting(std::function<void()> handler) = 0;
};

} // namespace owl
