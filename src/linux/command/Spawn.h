#pragma once

#include <string>
#include <vector>

namespace owl::command {

struct Ran {
    int status = -1;    // the exit status; 128 + the signal's number; -1 when it could not start
    std::string output; // standard output and error together, without trailing line ends
};

// Runs program with arguments and waits for it. The child gets its own process group and no blocked
// signal, so a Ctrl-C meant for the command never cuts a switch in half, and what the child starts
// (the holder) can still be ended.
Ran spawnAndWait(const std::string& program, const std::vector<std::string>& arguments);

} // namespace owl::command
