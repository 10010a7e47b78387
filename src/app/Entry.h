#pragma once

#include "platform/Platform.h"

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

namespace owl {

class Controller;
class Loop;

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

// Signals that would end the process, each of which quits the way Quit does, restoring sleep: a closed
// terminal (HUP), ^C, ^\ (QUIT), a resource limit (XCPU, XFSZ) or a stray alarm.
inline constexpr int endingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGXCPU, SIGXFSZ};

// Routes SIGUSR1 (toggle), SIGUSR2 (diagnostics) and every ending signal to controller through loop;
// answers the signals it routes.
std::vector<int> routeSignals(Loop& loop, Controller& controller);

// The process entry after the platform exists: gives way to a running copy or to the hand-off, or
// creates the controller, routes the four signals to it and runs the event loop. Answers the exit
// status.
int processEntry(Platform& platform, int ownPid, const EntryHooks& hooks);

} // namespace owl
