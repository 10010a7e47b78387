// ioreg: the registry listing the app reads for the lid, on Linux. Prints the lid state, whether
// closing it sleeps the machine, and whether sleep is disabled, each left out when unknown.
#include "linux/HelperSettings.h"
#include "linux/LidAction.h"
#include "linux/LidState.h"
#include "linux/PowerReport.h"
#include "linux/SleepHolder.h"
#include "linux/SleepSwitch.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args != std::vector<std::string>{"-r", "-k", "AppleClamshellState", "-d", "4"}) {
        std::fputs("usage: ioreg [-r -k AppleClamshellState -d 4]\n", stderr);
        return 1;
    }
    const owl::HelperSettings settings = owl::helperSettings(owl::processEnv);
    owl::PowerRegistry registry;
    registry.lidClosed = owl::lidClosed(settings.hostRoot);
    registry.closingSleeps = owl::closingLidSleeps(settings.hostRoot);
    registry.sleepDisabled = owl::sleepDisabled(settings);
    std::fputs(owl::registryText(registry).c_str(), stdout);
    return 0;
}
