#pragma once

#include <string>
#include <vector>

namespace owl {

// What a finished child left: its exit status and its standard output and error together, decoded
// as UTF-8 (ill-formed bytes replaced) and trimmed.
struct RunResult {
    int status = 0;
    std::string output;
};

// Runs the executable at path with arguments, never through a shell, and waits for it. The output is
// read to its end before the child is waited for, so a child that writes more than a pipe holds
// cannot block. A child that cannot start gives status -1 and "PATH: " + the system's description of the
// error; a child ended by a signal gives 128 + the signal number. Safe to call from several threads at once.
RunResult run(const std::string& path, const std::vector<std::string>& arguments);

// The same, with the output exactly as the child wrote it: not decoded, not trimmed (the helper tools,
// which pass other tools' output on, and their format tests).
RunResult runRaw(const std::string& path, const std::vector<std::string>& arguments);

} // namespace owl
