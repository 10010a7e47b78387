#pragma once

#include <string>

namespace owl {

// Why a command run through the administrator prompt failed. Number -128: the prompt was cancelled;
// -2: no prompt can be shown here (no prompt program, no authentication agent, no authority), so the
// user has to run the command some other way.
struct AdminError {
    int number = 0;
    std::string message;

    bool operator==(const AdminError&) const = default;
};

inline constexpr int adminPromptCancelled = -128;
inline constexpr int adminPromptUnavailable = -2;

} // namespace owl
