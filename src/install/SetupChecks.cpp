#include "install/SetupChecks.h"

#include "base/Descriptor.h"
#include "base/Names.h"
#include "base/Text.h"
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

// The file's bytes; absent when it cannot be read, is no regular file or is far larger than any
// build of the command.
std::optional<std::string> readBytes(const std::string& path) {
    constexpr std::size_t largest = 64 * 1024 * 1024;
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > largest) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > largest) {
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

} // namespace

SetupPaths setupPathsFor(const std::string& bundlePath, bool pmsetHelper) {
    SetupPaths paths;
    paths.bundle = bundlePath;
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
    // A package manager's bundle brings its own root-owned helper for the rule to name, and its own
    // command in the prefix's bin beside lib/owlstay/Owlstay.app.
    const bool packaged = packagedPmset(bundlePath).has_value();
    SetupPaths paths = setupPathsFor(bundlePath, !packaged);
    if (packaged) {
        const std::string tail = "/lib/owlstay/Owlstay.app";
        if (bundlePath.size() > tail.size() && bundlePath.ends_with(tail)) {
            paths.packagedCommand =
                bundlePath.substr(0, bundlePath.size() - tail.size()) + "/bin/" + std::string(Names::command);
        }
    }
    return paths;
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
    if (result.status == 0 && tools_.ownSwitch) {
        // The root helper keeps awake through the holder beside it; a helper an older setup put in place
        // has none, and only setup can add it.
        const std::string helper = tools_.path("pmset");
        const std::string holder = helper.substr(0, helper.rfind('/') + 1) + "owlstay-holder";
        if (::access(holder.c_str(), X_OK) != 0) {
            result = {1, "the rule works, but " + holder + " is missing beside the helper it names"};
        }
    }
    ruleAnswer_ = result.status == 0;
    ruleCheckedAt_ = clock_.uptime();
    return result;
}

const std::string& SetupChecks::switchAnswer() {
    const double age = clock_.uptime() - ownCheckedAt_;
    if (!switchAnswer_ || age < 0 || age >= ruleAnswerLifetime) {
        switchAnswer_ = run(tools_.path("pmset-read"), {"-g", "switch"}).output;
        ownCheckedAt_ = clock_.uptime();
    }
    return *switchAnswer_;
}

bool SetupChecks::ownSwitchWorks() {
    return tools_.ownSwitch && switchAnswer() == "own";
}

std::optional<std::string> SetupChecks::noSwitchReason() {
    constexpr std::string_view none = "none: ";
    if (!tools_.ownSwitch || !switchAnswer().starts_with(none)) {
        return std::nullopt;
    }
    return switchAnswer().substr(none.size());
}

bool SetupChecks::packagedCommandInPlace() const {
    return paths_.packagedCommand && anythingAt(*paths_.packagedCommand);
}

std::string SetupChecks::installedCommand() const {
    if (packagedCommandInPlace()) {
        return *paths_.packagedCommand;
    }
    for (const std::string* path : {&paths_.command, &paths_.userCommand}) {
        if (!path->empty() && anythingAt(*path)) {
            return *path;
        }
    }
    return "";
}

bool SetupChecks::toolNeedsUpdate() const {
    const std::string command = installedCommand();
    // The package's command is the bundle's own, and its manager keeps it current.
    if (command.empty() || command == paths_.packagedCommand) {
        return false;
    }
    const auto ours = readBytes(paths_.commandSource);
    if (!ours) {
        return false;
    }
    // Any other build, and a script an older setup installed, is replaced by this one.
    const auto installed = readBytes(command);
    return !installed || *installed != *ours;
}

bool SetupChecks::setupComplete() {
    return (ownSwitchWorks() || ruleWorks()) && !toolNeedsUpdate();
}

bool SetupChecks::offerInstallCommand() {
    const SetupMode mode = setupMode();
    return mode == SetupMode::installCommand || (mode == SetupMode::finishOwn && installedCommand().empty());
}

bool SetupChecks::offerSetupAgain() const {
    return toolNeedsUpdate() && Prefs::setupOfferedFor(preferences_) != std::string(Names::version);
}

SetupMode SetupChecks::setupMode() {
    if (noSwitchReason()) {
        return SetupMode::noSwitch;
    }
    return setupModeFor(ruleWorks(), ownSwitchWorks(), !installedCommand().empty(), toolNeedsUpdate());
}

} // namespace owl
