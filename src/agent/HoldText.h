#pragma once

#include "agent/TimeText.h"
#include "logic/Hold.h"

#include <string>
#include <vector>

namespace owl {

// A hold's name for people, with its reason when it has one: "codex on pts/3 — refactoring the parser".
std::string shownHold(const Hold& hold);

// A hold as the list shows it: its name, its pid ("-" without), when it began, and what ends it. A
// released hold still counts for its quiet time, unless its own end comes first.
std::vector<std::string> holdCells(const Hold& hold, const LocalClock& clock);

} // namespace owl
