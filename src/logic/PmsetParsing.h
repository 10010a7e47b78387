#pragma once

#include "logic/Lid.h"

#include <optional>
#include <string_view>

namespace owl {

// Parsers of the power-management settings listing (`pmset -g`) and of the I/O registry listing
// (`ioreg -r -k AppleClamshellState -d 4`). Absent means the text does not say.

// Whether sleep is disabled system-wide, from the first two-word "SleepDisabled" line.
std::optional<bool> sleepDisabledFromPmset(std::string_view pmsetText);

// The Yes/No value of the first line of the form `"name" = Yes` (indentation and tree drawing allowed).
std::optional<bool> registryFlag(std::string_view registryText, std::string_view name);

// Sleep-disabled when the settings listing lacks the line: the registry flag, else false when the
// listing shows the system-wide settings at all.
std::optional<bool> sleepDisabledFallback(std::string_view pmsetText, std::string_view registryText);

// The lid from the registry listing; absent without an AppleClamshellState line.
std::optional<Lid> lidFromRegistry(std::string_view registryText);

} // namespace owl
