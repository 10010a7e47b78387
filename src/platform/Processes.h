#pragma once

#include <memory>
#include <string>
#include <vector>

namespace owl {

// One of the user's processes: its short name (comm, 15 bytes at most), its program's file name
// (argv[0] without folders; empty for kernel threads) and its arguments joined by spaces.
struct ProcessSeen {
    std::string name;
    std::string program;
    std::string commandLine;

    bool operator==(const ProcessSeen&) const = default;
};

// The processes of the user the app runs as.
class ProcessList {
public:
    virtual ~ProcessList() = default;
    // Read at once, starting no child; null when the list cannot be read. Shared, not copied: a list
    // of a few hundred processes is handed from the reading thread to the rules as it is.
    virtual std::shared_ptr<const std::vector<ProcessSeen>> ownProcesses() = 0;
};

} // namespace owl
