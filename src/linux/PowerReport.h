#pragma once

#include <optional>
#include <string>

namespace owl {

// What pmset -g prints: the settings header and the SleepDisabled line in pmset's layout.
std::string pmsetSettingsText(bool sleepDisabled);

// pmset's usage text.
std::string pmsetUsage();

// What the registry listing says about the power state: one registry-style line per known fact
// ("AppleClamshellState" = Yes), each left out when its value is absent.
struct PowerRegistry {
    std::optional<bool> lidClosed;
    std::optional<bool> closingSleeps;
    std::optional<bool> sleepDisabled;
};

// The listing ioreg prints for registry.
std::string registryText(const PowerRegistry& registry);

} // namespace owl
