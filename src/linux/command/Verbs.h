#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace owl::command {

// Each subcommand with the arguments after its name; the exit status. Failures end through Exit.
int onOrRun(const std::vector<std::string>& arguments, bool isRun, mode_t userUmask);
int off(const std::vector<std::string>& arguments);
int list(const std::vector<std::string>& arguments);
int status(const std::vector<std::string>& arguments);
int events(const std::vector<std::string>& arguments);
int waitSleep(const std::vector<std::string>& arguments);
int notifications(const std::vector<std::string>& arguments);
int rules(const std::vector<std::string>& arguments);

// A running app rewrites its status when it changes and at least once a minute; older than this, it
// is probably not running.
inline constexpr double staleAfter = 75;

} // namespace owl::command
