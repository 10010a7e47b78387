#include "system/Run.h"

#include "system/Child.h"
#include "system/Text.h"

namespace owl {

RunResult run(const std::string& path, const std::vector<std::string>& arguments) {
    const StartedChild child = startChild({.path = path, .arguments = arguments});
    if (!child.started()) {
        return {-1, path + ": " + errorText(child.error)};
    }
    const std::string bytes = readToEnd(child.output);
    const auto waitStatus = waitForChild(child.pid);
    return {waitStatus ? exitStatusOf(*waitStatus) : -1, trimmed(utf8Lossy(bytes))};
}

} // namespace owl
