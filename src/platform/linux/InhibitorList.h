#pragma once

#include <sys/types.h>

#include <string_view>

namespace owl {

// Whether logind's ListInhibitors reply, as `busctl --json=short call ...` prints it, holds a blocking
// inhibitor for both sleep and the lid switch taken by process pid.
bool listsLidInhibitor(std::string_view busctlJson, pid_t pid);

} // namespace owl
