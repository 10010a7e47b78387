#pragma once

#include <string>

namespace owl {

// Why a command run through the administrator prompt failed. Number -128: the prompt was cancelled.
struct AdminError {
    int number = 0;
    std::string message;

    bool operator==(const AdminError&) const = default;
};

inline constexpr int adminPromptCancelled = -128;

} // namespace owl
