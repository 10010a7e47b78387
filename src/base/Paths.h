#pragma once

#include "base/Environment.h"

#include <sys/types.h>

#include <string>

namespace owl {

// Where the user's files live: the macOS Library layout or the XDG layout of Linux desktops.
enum class PathLayout { macOS, xdg };

// The layout of the platform this program was built for.
PathLayout hostLayout();

// Every path of the program, computed from a home folder and an environment.
struct PathSet {
    std::string home;
    std::string sudoers;
    std::string command;
    std::string userCommand; // where setup puts the command when it needs no password
    // Setup's link to the app, where an installed command outside the app finds its helpers; ""
    // where the command needs none.
    std::string bundleLink;
    std::string log;
    std::string launchAgent;
    std::string applications;
    std::string support;
    std::string holds;
    std::string status;
    std::string beforeSleep;
    std::string preferences;
};

// True when the two test-mode path overrides may apply: OWL_DRY_SLEEP is exactly "1".
bool pathOverridesAllowed(const EnvLookup& env);

// "/Applications" (or ~/Applications on XDG), or OWL_APPLICATIONS when overrides are allowed and it is
// non-empty.
std::string resolveApplications(PathLayout layout, const std::string& home, const EnvLookup& env);

// The support folder, or OWL_SUPPORT_DIR when overrides are allowed and it is non-empty.
std::string resolveSupport(PathLayout layout, const std::string& home, const EnvLookup& env);

// The home folder the account database gives user; "/" when it has none.
std::string homeOf(uid_t user);

// All paths at once; the pure form of the Paths namespace.
PathSet computePaths(PathLayout layout, const std::string& home, const EnvLookup& env);

// The process's paths, each computed once on first use and kept for the life of the process.
namespace Paths {
const std::string& home();
const std::string& sudoers();
const std::string& command();
const std::string& userCommand();
const std::string& bundleLink();
const std::string& log();
const std::string& launchAgent();
const std::string& applications();
const std::string& support();
const std::string& holds();
const std::string& status();
const std::string& beforeSleep();
// The preferences file of the app's domain (a property list).
const std::string& preferences();
} // namespace Paths

} // namespace owl
