#pragma once

#include <string>
#include <vector>

namespace owl {

// What a finished tool reported: its exit status (-1 when it could not start, 128 + signal when a
// signal ended it) and everything it wrote to standard output and standard error.
struct ToolResult {
    int status = -1;
    std::string output;
};

// Runs program (an absolute path) with arguments and waits for it, reading its output first.
ToolResult runTool(const std::string& program, const std::vector<std::string>& arguments);

} // namespace owl
