/*
 * Gives setup modes their log names and picks the mode from what already works and which command
 * is installed.
 */
#include "install/Plans.h"

namespace owl {

std::string_view setupModeName(SetupMode mode) {
    switch (mode) {
    case SetupMode::finish:
        return "finish";
    case SetupMode::updateCommand:
        return "updateCommand";
    case SetupMode::installCommand:
        return "installCommand";
    case SetupMode::finishOwn:
        return "finishOwn";
    case SetupMode::noSwitch:
        return "noSwitch";
    }
    return "finish";
}

SetupMode setupModeFor(bool ruleWorks, bool ownWorks, bool toolPresent, bool toolDiffers) {
    if (!ruleWorks && !ownWorks) {
        return SetupMode::finish;
    }
    // Reached once the rule or the session's switch works, so a differing command is replaced
    // before anything else is offered.
    if (toolDiffers) {
        return SetupMode::updateCommand;
    }
    if (!ruleWorks) {
        return SetupMode::finishOwn;
    }
    return toolPresent ? SetupMode::finish : SetupMode::installCommand;
}

} // namespace owl
