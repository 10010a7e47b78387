#pragma once

#include <string>

namespace owl::command {

// Ends the command with status after whatever was printed; thrown, caught once in main.
struct Exit {
    int status = 0;
};

// Exit statuses users' scripts rely on.
namespace Status {
inline constexpr int ok = 0;
inline constexpr int failed = 1;
inline constexpr int usage = 2;
inline constexpr int notSetUp = 3;
inline constexpr int notFound = 127;
} // namespace Status

// One line naming what was wrong with the arguments, then status 2; nothing has changed.
[[noreturn]] void failUsage(const std::string& message);

// "owlstay: message" on standard error, then status.
[[noreturn]] void fail(const std::string& message, int status = Status::failed);

// "owlstay: message" on standard error, and go on.
void warn(const std::string& message);

} // namespace owl::command
