#pragma once

#include <optional>
#include <string>

namespace owl {

// Test mode is on exactly when OWL_DRY_SLEEP holds the one-character text "1".
bool testModeFrom(const std::optional<std::string>& drySleep);

// The process-wide flag, read from the environment once on first use.
bool testMode();

} // namespace owl
