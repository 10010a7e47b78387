#pragma once

#include "platform/Platform.h"

#include <string>
#include <string_view>
#include <vector>

namespace owl {

// The one owner of the app's state; touched on the main thread only.
class Controller {
public:
    Controller(Platform& platform, std::vector<std::string> arguments);

    // The platform reports that launching has finished.
    void applicationDidFinishLaunching();
    // The process is about to end through the normal quit path.
    void applicationWillTerminate();

    // Switches keeping-awake; source names who asked ("menu", "hotkey", "SIGUSR1").
    void toggle(std::string_view source);
    // SIGUSR2: diagnostics.
    void diagnostics();
    // Ends the app through the normal quit path (SIGTERM, SIGINT).
    void terminate();

private:
    Platform& platform_;
    std::vector<std::string> arguments_;
    bool terminating_ = false;
};

} // namespace owl
