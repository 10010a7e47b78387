#pragma once

#include "platform/Platform.h"

#include <string>
#include <vector>

namespace owl {

// The process entry after the platform exists: gives way to a running copy, or creates the
// Controller, routes the four signals to it and runs the event loop. Answers the exit status.
int processEntry(Platform& platform, const std::vector<std::string>& arguments, int ownPid);

} // namespace owl
