/*
 * Pins the folder and file locations that computePaths derives from a layout, a home folder and an
 * environment lookup. The lookup is built from an in-memory map, so the variables of the process
 * running the tests play no part in those results. The macOS tests cover the defaults and the OWL_
 * overrides, and the XDG test adds base folders and which setting wins. The last tests check the
 * process-wide Paths accessors and the types and values of some Limits.
 */
#include "base/Paths.h"

#include "base/Names.h"

#include <gtest/gtest.h>

#include <map>

namespace owl {
namespace {

// The returned lookup owns the moved map, so it stays valid after this call. A name missing from
// the map gives nullopt while a name set to "" gives an empty string, which lets the cases below
// tell unset from empty.
EnvLookup envOf(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        // A std::map with std::string keys and the default comparison can't be searched by
        // string_view, hence the temporary string.
        auto found = values.find(std::string(name));
        if (found == values.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

struct OverrideCase {
    const char* what;
    std::map<std::string, std::string> env;
    // Null here and in applications means the override must not take effect and the normal
    // location is expected.
    const char* support;
    const char* applications;
};

TEST(Paths, OverridesFollowTheDrySleepRuleExactly) {
    const std::string home = "/Users/ann";
    const std::string normalSupport = home + "/Library/Application Support/Owlstay";
    // Only the exact value "1" switches the overrides on: "0", "true", " 1", "1 " and "" all leave
    // the normal folders. Even with "1", an override that is empty counts as unset.
    const OverrideCase cases[] = {
        {"no test mode", {{"OWL_SUPPORT_DIR", "/f"}, {"OWL_APPLICATIONS", "/a"}}, nullptr, nullptr},
        {"dry sleep 0",
         {{"OWL_DRY_SLEEP", "0"}, {"OWL_SUPPORT_DIR", "/f"}, {"OWL_APPLICATIONS", "/a"}},
         nullptr,
         nullptr},
        {"dry sleep true", {{"OWL_DRY_SLEEP", "true"}, {"OWL_SUPPORT_DIR", "/f"}}, nullptr, nullptr},
        {"dry sleep ' 1'", {{"OWL_DRY_SLEEP", " 1"}, {"OWL_SUPPORT_DIR", "/f"}}, nullptr, nullptr},
        {"dry sleep '1 '", {{"OWL_DRY_SLEEP", "1 "}, {"OWL_SUPPORT_DIR", "/f"}}, nullptr, nullptr},
        {"dry sleep empty", {{"OWL_DRY_SLEEP", ""}, {"OWL_SUPPORT_DIR", "/f"}}, nullptr, nullptr},
        {"test mode, both set",
         {{"OWL_DRY_SLEEP", "1"}, {"OWL_SUPPORT_DIR", "/f"}, {"OWL_APPLICATIONS", "/a b"}},
         "/f",
         "/a b"},
        {"test mode, empty overrides",
         {{"OWL_DRY_SLEEP", "1"}, {"OWL_SUPPORT_DIR", ""}, {"OWL_APPLICATIONS", ""}},
         nullptr,
         nullptr},
        {"test mode, no overrides", {{"OWL_DRY_SLEEP", "1"}}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto env = envOf(c.env);
        const PathSet p = computePaths(PathLayout::macOS, home, env);
        // The next files hang off the support folder, so one override moves them together: "/f"
        // gives "/f/holds", "/f/status.json" and "/f/before-sleep".
        const std::string support = c.support ? c.support : normalSupport;
        EXPECT_EQ(p.support, support);
        EXPECT_EQ(p.applications, c.applications ? c.applications : "/Applications");
        EXPECT_EQ(p.holds, support + "/holds");
        EXPECT_EQ(p.status, support + "/status.json");
        EXPECT_EQ(p.beforeSleep, support + "/before-sleep");
        // The log and the login agent never move.
        EXPECT_EQ(p.log, home + "/Library/Logs/Owlstay.log");
        EXPECT_EQ(p.launchAgent, home + "/Library/LaunchAgents/app.owlstay.plist");
    }
}

TEST(Paths, MacOSLayoutIsTheLibraryLayout) {
    const PathSet p = computePaths(PathLayout::macOS, "/Users/ann", envOf({}));
    EXPECT_EQ(p.home, "/Users/ann");
    // The rule file and the command sit at system-wide places that don't depend on the home
    // folder.
    EXPECT_EQ(p.sudoers, "/etc/sudoers.d/owlstay");
    EXPECT_EQ(p.command, "/usr/local/bin/owlstay");
    EXPECT_EQ(p.log, "/Users/ann/Library/Logs/Owlstay.log");
    EXPECT_EQ(p.launchAgent, "/Users/ann/Library/LaunchAgents/app.owlstay.plist");
    EXPECT_EQ(p.applications, "/Applications");
    EXPECT_EQ(p.support, "/Users/ann/Library/Application Support/Owlstay");
    EXPECT_EQ(p.preferences, "/Users/ann/Library/Preferences/app.owlstay.plist");
}

TEST(Paths, XdgLayoutUsesBaseFoldersOrTheirDefaults) {
    const PathSet defaults = computePaths(PathLayout::xdg, "/home/ann", envOf({}));
    EXPECT_EQ(defaults.log, "/home/ann/.local/state/Owlstay/Owlstay.log");
    EXPECT_EQ(defaults.support, "/home/ann/.local/share/Owlstay");
    EXPECT_EQ(defaults.preferences, "/home/ann/.config/Owlstay/app.owlstay.plist");
    EXPECT_EQ(defaults.launchAgent, "/home/ann/.config/autostart/app.owlstay.desktop");
    // Unlike macOS, this layout keeps applications under the home folder.
    EXPECT_EQ(defaults.applications, "/home/ann/Applications");
    EXPECT_EQ(defaults.sudoers, "/etc/sudoers.d/owlstay");
    EXPECT_EQ(defaults.command, "/usr/local/bin/owlstay");

    // A base folder replaces just its default prefix, and the Owlstay folder is still appended:
    // "/s" gives "/s/Owlstay/Owlstay.log".
    const PathSet set =
        computePaths(PathLayout::xdg, "/home/ann",
                     envOf({{"XDG_STATE_HOME", "/s"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}}));
    EXPECT_EQ(set.log, "/s/Owlstay/Owlstay.log");
    EXPECT_EQ(set.support, "/d/Owlstay");
    EXPECT_EQ(set.preferences, "/c/Owlstay/app.owlstay.plist");

    // Relative base folders are invalid and ignored, as the XDG rules say.
    const PathSet relative = computePaths(PathLayout::xdg, "/home/ann", envOf({{"XDG_DATA_HOME", "data"}}));
    EXPECT_EQ(relative.support, "/home/ann/.local/share/Owlstay");

    // The test-mode support override wins over XDG_DATA_HOME, and the log stays put.
    const PathSet dry =
        computePaths(PathLayout::xdg, "/home/ann",
                     envOf({{"OWL_DRY_SLEEP", "1"}, {"OWL_SUPPORT_DIR", "/f"}, {"XDG_DATA_HOME", "/d"}}));
    // OWL_SUPPORT_DIR is the support folder itself, so no Owlstay folder is added as it would be
    // below XDG_DATA_HOME.
    EXPECT_EQ(dry.status, "/f/status.json");
    EXPECT_EQ(dry.log, "/home/ann/.local/state/Owlstay/Owlstay.log");
}

TEST(Paths, ProcessPathsAreAbsoluteAndStable) {
    EXPECT_EQ(Paths::home().front(), '/');
    // Equal addresses show that both calls return a reference to the same string, not a newly
    // computed one.
    EXPECT_EQ(&Paths::support(), &Paths::support());
    EXPECT_EQ(Paths::holds(), Paths::support() + "/holds");
    EXPECT_NE(Paths::log().find("/Owlstay.log"), std::string::npos);
}

TEST(Limits, BatteryFloorIsAnIntegerAndTheOthersAreSeconds) {
    static_assert(std::is_same_v<decltype(Limits::batteryFloor), const int>);
    static_assert(std::is_same_v<decltype(Limits::quietFor), const double>);
    EXPECT_EQ(Limits::offlineFor / 60, 15);
    // quietFor is a double, so this division drops no remainder and the value must be 600 seconds.
    EXPECT_EQ(Limits::quietFor / 60, 10);
}

} // namespace
} // namespace owl
