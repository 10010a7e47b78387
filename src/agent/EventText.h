#pragma once

#include "agent/TimeText.h"

#include <nlohmann/json.hpp>

#include <string>

namespace owl {

// One line of the events file for people: "15:07:02  ending (battery low), holds: codex on pts/3".
// Missing parts read "?" (the time) and "event" (the kind); a hold shows its name, else its id.
std::string eventLine(const nlohmann::json& event, const LocalClock& clock);

} // namespace owl
