#include "base/Paths.h"

#include "base/Names.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace owl {

namespace {

const std::string display(Names::display);
const std::string bundleID(Names::bundleID);

// An XDG base folder: the variable when it holds an absolute path, else the default under home.
std::string xdgFolder(const EnvLookup& env, std::string_view variable, const std::string& fallback) {
    auto value = env(variable);
    if (value && !value->empty() && value->front() == '/') {
        return *value;
    }
    return fallback;
}

std::optional<std::string> overrideFor(const EnvLookup& env, std::string_view variable) {
    if (!pathOverridesAllowed(env)) {
        return std::nullopt;
    }
    auto value = env(variable);
    if (!value || value->empty()) {
        return std::nullopt;
    }
    return value;
}

std::string userHome() {
    // The account database, not $HOME, as the platform reports the user's home.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        std::string home = found->pw_dir;
        while (home.size() > 1 && home.back() == '/') {
            home.pop_back();
        }
        return home;
    }
    return "/";
}

} // namespace

PathLayout hostLayout() {
#ifdef __APPLE__
    return PathLayout::macOS;
#else
    return PathLayout::xdg;
#endif
}

bool pathOverridesAllowed(const EnvLookup& env) {
    auto dry = env("OWL_DRY_SLEEP");
    return dry && *dry == "1";
}

std::string resolveApplications(PathLayout layout, const std::string& home, const EnvLookup& env) {
    if (auto value = overrideFor(env, "OWL_APPLICATIONS")) {
        return *value;
    }
    return layout == PathLayout::macOS ? "/Applications" : home + "/Applications";
}

std::string resolveSupport(PathLayout layout, const std::string& home, const EnvLookup& env) {
    if (auto value = overrideFor(env, "OWL_SUPPORT_DIR")) {
        return *value;
    }
    if (layout == PathLayout::macOS) {
        return home + "/Library/Application Support/" + display;
    }
    return xdgFolder(env, "XDG_DATA_HOME", home + "/.local/share") + "/" + display;
}

PathSet computePaths(PathLayout layout, const std::string& home, const EnvLookup& env) {
    PathSet p;
    p.home = home;
    p.sudoers = "/etc/sudoers.d/owlstay";
    p.command = "/usr/local/bin/owlstay";
    p.userCommand = home + "/.local/bin/owlstay";
    if (layout == PathLayout::macOS) {
        p.log = home + "/Library/Logs/" + display + ".log";
        p.launchAgent = home + "/Library/LaunchAgents/" + bundleID + ".plist";
        p.preferences = home + "/Library/Preferences/" + bundleID + ".plist";
    } else {
        const std::string config = xdgFolder(env, "XDG_CONFIG_HOME", home + "/.config");
        p.log =
            xdgFolder(env, "XDG_STATE_HOME", home + "/.local/state") + "/" + display + "/" + display + ".log";
        p.launchAgent = config + "/autostart/" + bundleID + ".desktop";
        p.bundleLink = home + "/.local/lib/owlstay/" + display + ".app";
        p.preferences = config + "/" + display + "/" + bundleID + ".plist";
    }
    p.applications = resolveApplications(layout, home, env);
    p.support = resolveSupport(layout, home, env);
    p.holds = p.support + "/holds";
    p.status = p.support + "/status.json";
    p.beforeSleep = p.support + "/before-sleep";
    return p;
}

namespace Paths {

// Each member is resolved lazily and independently, so the environment is read when that path is
// first used and never again.
namespace {
PathSet fresh() {
    return computePaths(hostLayout(), home(), processEnv);
}
} // namespace

const std::string& home() {
    static const std::string value = userHome();
    return value;
}
const std::string& sudoers() {
    static const std::string value = fresh().sudoers;
    return value;
}
const std::string& command() {
    static const std::string value = fresh().command;
    return value;
}
const std::string& userCommand() {
    static const std::string value = fresh().userCommand;
    return value;
}
const std::string& bundleLink() {
    static const std::string value = fresh().bundleLink;
    return value;
}
const std::string& log() {
    static const std::string value = fresh().log;
    return value;
}
const std::string& launchAgent() {
    static const std::string value = fresh().launchAgent;
    return value;
}
const std::string& applications() {
    static const std::string value = fresh().applications;
    return value;
}
const std::string& support() {
    static const std::string value = fresh().support;
    return value;
}
const std::string& preferences() {
    static const std::string value = fresh().preferences;
    return value;
}
const std::string& holds() {
    static const std::string value = support() + "/holds";
    return value;
}
const std::string& status() {
    static const std::string value = support() + "/status.json";
    return value;
}
const std::string& beforeSleep() {
    static const std::string value = support() + "/before-sleep";
    return value;
}

} // namespace Paths

} // namespace owl
