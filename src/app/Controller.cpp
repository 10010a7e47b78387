#include "app/Controller.h"

#include "app/Names.h"
#include "platform/AppShell.h"
#include "platform/Loop.h"
#include "system/Log.h"
#include "system/TestMode.h"

namespace owl {

Controller::Controller(Platform& platform, std::vector<std::string> arguments)
    : platform_(platform), arguments_(std::move(arguments)) {}

void Controller::applicationDidFinishLaunching() {
    std::string line = "started " + std::string(Names::version) + " (" + platform_.shell.bundlePath() + ")";
    if (testMode()) {
        line += " in test mode";
    }
    log(line);
}

void Controller::applicationWillTerminate() {}

void Controller::toggle(std::string_view source) {
    // Switching arrives with the keep-awake state; until then the request is only recorded.
    log(std::string(source) + ": switching is not available in this build");
}

void Controller::diagnostics() {
    log("menu:\n(no menu in this build)");
}

void Controller::terminate() {
    if (terminating_) {
        return;
    }
    terminating_ = true;
    applicationWillTerminate();
    platform_.loop.quit(0);
}

} // namespace owl
