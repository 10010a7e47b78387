#pragma once

#include "agent/TimeText.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace owl {

// The app's status document as one line for people: awake or not and until when, who holds the
// machine and why, other programs that block sleep, the battery, and a note when the document says
// the app is not running or is older than staleAfter seconds.
std::string statusLine(const nlohmann::json& status, const LocalClock& clock, double staleAfter);

// How the app looks from its status document: "" while it keeps the machine awake and looks alive,
// else "none" (no document, or one without a numeric "at"), "stopped", "asleep", or how long the
// document has gone without an update (shownDuration, for people) once that is over staleAfter seconds.
std::string appState(const std::optional<nlohmann::json>& status, const LocalClock& clock, double staleAfter);

} // namespace owl
