#pragma once

#include <string_view>
#include <vector>

namespace owl {

// One running application with a given bundle identifier.
struct RunningCopy {
    int pid = 0;
    bool terminated = false;
};

// The running copies of an application.
class RunningCopies {
public:
    virtual ~RunningCopies() = default;
    // Every running copy with bundleID, this process included once it has claimed the identifier:
    // asking also claims it for this process when no live copy holds it, so two copies started at
    // the same moment never both see themselves alone.
    virtual std::vector<RunningCopy> running(std::string_view bundleID) = 0;
};

} // namespace owl
