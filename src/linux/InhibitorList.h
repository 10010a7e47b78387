#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace owl {

// Whether logind's ListInhibitors reply, as `busctl --json=short call ...` prints it, holds a blocking
// inhibitor for both sleep and the lid switch taken by process pid.
bool listsLidInhibitor(std::string_view busctlJson, pid_t pid);

// One entry of that reply.
struct ListedInhibitor {
    std::string what; // colon-separated, as "sleep:handle-lid-switch"
    std::string who;
    std::string why;
    std::string mode; // "block" or "delay"
    std::uint64_t uid = 0;
    std::uint64_t pid = 0;
};

// Every well-formed entry of the reply; none when it is not ListInhibitors' shape.
std::vector<ListedInhibitor> listedInhibitors(std::string_view busctlJson);

} // namespace owl
