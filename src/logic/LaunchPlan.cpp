/*
 * Picks the launch step by the first rule that matches: location, then a missing installed copy,
 * then an older one. An equal or newer installed copy leads to the hand-off.
 */
#include "logic/LaunchPlan.h"

#include "logic/Versions.h"

namespace owl {

LaunchPlan launchPlan(bool inApplications, const std::optional<std::string>& installedVersion,
                      std::string_view thisVersion) {
    if (inApplications)
        return LaunchPlan::stay();
    if (!installedVersion)
        return LaunchPlan::offerInstall();
    if (compareVersions(*installedVersion, thisVersion) < 0)
        return LaunchPlan::offerUpdate(*installedVersion);
    return LaunchPlan::handOff();
}

} // namespace owl
