/*
 * Turns one environment variable into a flag that stays fixed for the process's life.
 */
#include "system/TestMode.h"

#include "base/Environment.h"

namespace owl {

bool testModeFrom(const std::optional<std::string>& drySleep) {
    return drySleep && *drySleep == "1";
}

bool testMode() {
    static const bool value = testModeFrom(processEnv("OWL_DRY_SLEEP"));
    return value;
}

} // namespace owl
