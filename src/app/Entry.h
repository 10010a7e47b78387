#pragma once

#include "platform/Platform.h"

#include <functional>
#include <memory>

namespace owl {

class Controller;

// What the entry asks of the rest of the app once it may run.
struct EntryHooks {
    // The launch hand-off: true when another copy was started and this one must give way.
    std::function<bool()> handOffAtLaunch;
    // This copy was asked for setup: a running copy is asked to open it instead of pointing at the
    // icon.
    bool setupAsked = false;
    // Creates the one controller.
    std::function<std::unique_ptr<Controller>()> makeController;
};

// The process entry after the platform exists: gives way to a running copy or to the hand-off, or
// creates the controller, routes the four signals to it and runs the event loop. Answers the exit
// status.
int processEntry(Platform& platform, int ownPid, const EntryHooks& hooks);

} // namespace owl
