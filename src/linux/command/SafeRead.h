#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace owl::command {

// A file the command reads: its bytes, or why it was not read. Missing is its own case: no file is
// often no news; anything else in its place is named.
struct FileRead {
    std::optional<std::string> bytes;
    bool missing = false;
    std::string problem; // "is a FIFO", "is a link", "is larger than 1048576 bytes", ...
};

// Reads path as the app reads its files: opened without blocking and without following a link, read
// only when it is a regular file of at most limit bytes, so a FIFO, device, link, folder or huge
// file never hangs or floods the command.
FileRead readBounded(const std::string& path, std::size_t limit);

// Opens path for reading the same way; -1 with the reason in problem (and missing set) otherwise.
int openBounded(const std::string& path, std::size_t limit, std::string& problem, bool& missing);

} // namespace owl::command
