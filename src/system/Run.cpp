/*
 * Starts a child, collects its output to the end, then takes its exit status; run adds decoding
 * and trimming on top of runRaw.
 */
#include "system/Run.h"

#include "base/Text.h"
#include "system/Child.h"

namespace owl {

RunResult runRaw(const std::string& path, const std::vector<std::string>& arguments) {
    const StartedChild child = startChild({.path = path, .arguments = arguments});
    if (!child.started()) {
        return {-1, path + ": " + errorText(child.error)};
    }
    std::string bytes = readToEnd(child.output);
    const auto waitStatus = waitForChild(child.pid);
    // Without a wait status the output is still returned, with -1 as the status.
    return {waitStatus ? exitStatusOf(*waitStatus) : -1, std::move(bytes)};
}

RunResult run(const std::string& path, const std::vector<std::string>& arguments) {
    RunResult result = runRaw(path, arguments);
    result.output = trimmed(utf8Lossy(result.output));
    return result;
}

} // namespace owl
