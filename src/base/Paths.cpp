/*
 * Computes the program's file locations from a layout, a home folder and an environment lookup,
 * touching no file itself. computePaths fills in the fixed and home-based paths, asks the two
 * resolvers for the applications and support folders, and derives the last paths from the support
 * folder. XDG variables count only in the xdg layout, and the two overrides only in test mode.
 */
#include "base/Paths.h"

#include "base/Names.h"

namespace owl {

namespace {

const std::string display(Names::display);
const std::string bundleID(Names::bundleID);

// An XDG base folder: the variable when it holds an absolute path, else the default under home.
std::string xdgFolder(const EnvLookup& env, std::string_view variable, const std::string& fallback) {
    auto value = env(variable);
    // An empty or relative value is ignored: XDG_DATA_HOME=data gives the fallback.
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
    // Empty counts as unset; taken as it is, an empty support folder would put the holds in
    // "/holds".
    if (!value || value->empty()) {
        return std::nullopt;
    }
    return value;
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
    // The match is exact, so "true" or "01" leaves the overrides off.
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
    // bundleLink stays empty in the macOS layout, which linkBundle in the installer takes as
    // nothing to do.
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
    // These three need p.support, so they come after it. Paths::holds, status and beforeSleep
    // append the same endings themselves; a change here must be made there too.
    p.holds = p.support + "/holds";
    p.status = p.support + "/status.json";
    p.beforeSleep = p.support + "/before-sleep";
    return p;
}

} // namespace owl
