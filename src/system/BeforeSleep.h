#pragma once

#include "base/Paths.h"

#include <optional>
#include <string>
#include <string_view>

namespace owl {

// The user's own script, run just before the app gives the machine back to normal sleep on its own
// accord (a timer, a guard, the end of the command's sessions).
namespace BeforeSleep {

// Runs script, if the user may execute it, with OWL_REASON = reason, OWL_BATTERY = the percentage
// (empty when unknown) and OWL_LID = "closed" or "open", in home, and logs its output (up to 20
// lines) and how it ended. Waits at most limit seconds, then sends SIGTERM and waits 2 s more, then
// up to 2 s for the output; a script that ignores SIGTERM is left running.
void run(std::string_view reason, std::optional<int> batteryPercent, bool lidClosed, double limit,
         const std::string& script = Paths::beforeSleep(), const std::string& home = Paths::home());

} // namespace BeforeSleep

} // namespace owl
