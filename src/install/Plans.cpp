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
    }
    return "finish";
}

SetupMode setupModeFor(bool ruleWorks, bool toolPresent, bool toolDiffers) {
    if (!ruleWorks) {
        return SetupMode::finish;
    }
    if (toolDiffers) {
        return SetupMode::updateCommand;
    }
    return toolPresent ? SetupMode::finish : SetupMode::installCommand;
}

} // namespace owl
