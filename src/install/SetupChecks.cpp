#include "install/SetupChecks.h"

#include "base/Names.h"
#include "base/Text.h"
#include "install/ToolDiff.h"
#include "platform/Clock.h"
#include "system/Prefs.h"
#include "system/ToolTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace owl {

namespace {

// A younger answer of the rule check is reused.
constexpr double ruleAnswerLifetime = 2.0;

bool anythingAt(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The file's text; absent when it cannot be read or is not well-formed UTF-8.
std::optional<std::string> readUtf8(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (utf8Lossy(bytes) != bytes) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

SetupPaths setupPathsFor(const std::string& bundlePath, bool pmsetHelper) {
    SetupPaths paths;
    paths.commandSource = bundlePath + "/Contents/Resources/" + std::string(Names::command);
    if (pmsetHelper) {
        paths.pmsetHelperSource = bundlePath + "/Contents/Helpers/pmset";
    }
    return paths;
}

SetupPaths hostSetupPaths(const std::string& bundlePath) {
#ifdef __APPLE__
    return setupPathsFor(bundlePath, false);
#else
    // A package manager's bundle brings its own root-owned helper for the rule to name.
    return setupPathsFor(bundlePath, !packagedPmset(bundlePath));
#endif
}

SetupChecks::SetupChecks(const ToolTable& tools, const Clock& clock, PreferencesStore& preferences,
                         SetupPaths paths)
    : tools_(tools), clock_(clock), preferences_(preferences), paths_(std::move(paths)) {}

bool SetupChecks::ruleWorks() {
    const double age = clock_.uptime() - ruleCheckedAt_;
    if (ruleAnswer_ && age >= 0 && age < ruleAnswerLifetime) {
        return *ruleAnswer_;
    }
    checkRule();
    return *ruleAnswer_;
}

RunResult SetupChecks::checkRule() {
    // -l with a command only asks whether sudo would allow it; nothing is switched.
    RunResult result =
        run(tools_.path("sudo"), {"-n", "-l", tools_.path("pmset"), "-a", "disablesleep", "1"});
    ruleAnswer_ = result.status == 0;
    ruleCheckedAt_ = clock_.uptime();
    return result;
}

bool SetupChecks::toolNeedsUpdate() const {
    if (!anythingAt(paths_.command)) {
        return false;
    }
    const auto ours = readUtf8(paths_.commandSource);
    if (!ours) {
        return false;
    }
    const auto installed = readUtf8(paths_.command);
    if (!installed) {
        return true;
    }
    return toolDiffers(*ours, *installed);
}

bool SetupChecks::setupComplete() {
    return ruleWorks() && !toolNeedsUpdate();
}

bool SetupChecks::offerSetupAgain() const {
    return toolNeedsUpdate() && Prefs::setupOfferedFor(preferences_) != std::string(Names::version);
}

SetupMode SetupChecks::setupMode() {
    return setupModeFor(ruleWorks(), anythingAt(paths_.command), toolNeedsUpdate());
}

} // namespace owl
