/*
 * Checks how settings are read from and written to the preferences store, and how everything is
 * removed again. A fake store keeps the values in memory and counts changes and writes, so the
 * tests see both the stored result and how often it was saved. Readers fall back to a default on a
 * missing or wrongly typed value, setters save at once, and the marker for who enabled the wake
 * state is spread over two keys that must agree.
 */
#include "system/Prefs.h"
#include "system/ToolTable.h"

#include "tests/support/FakePreferences.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace owl {
namespace {

using Stored = std::map<std::string, PrefValue>;

class PrefsTest : public ::testing::Test {
protected:
    // Reaches the stored values without going through Prefs, so a test can plant kinds that no
    // setter writes and see exactly what a setter left behind.
    Stored& stored() { return store.domains["app.owlstay"]; }
    test::FakePreferences store;
};

TEST_F(PrefsTest, AnEmptyDomainReadsAsTheDefaults) {
    EXPECT_TRUE(Prefs::batteryGuard(store));
    EXPECT_TRUE(Prefs::heatGuard(store));
    EXPECT_TRUE(Prefs::screenOffOnClose(store));
    EXPECT_FALSE(Prefs::offlineGuard(store));
    EXPECT_FALSE(Prefs::unpluggedGuard(store));
    EXPECT_FALSE(Prefs::setupShown(store));
    EXPECT_EQ(Prefs::awakeUntil(store), std::nullopt);
    EXPECT_EQ(Prefs::enabledMarker(store), std::nullopt);
    EXPECT_EQ(Prefs::setupOfferedFor(store), std::nullopt);
    EXPECT_EQ(Prefs::loginItem(store), std::nullopt);
    // Reading must not store the defaults it returns.
    EXPECT_EQ(store.writes, 0);
}

TEST_F(PrefsTest, ValuesOfTheWrongKindReadAsTheDefault) {
    // Several of these look like a clear answer, such as "no" or 0 for a guard that is on by
    // default. They are not converted: a switch needs a real boolean and a version needs text, so
    // 1.3 is not taken as "1.3".
    stored() = {
        {"HeatGuard", std::string("no")},
        {"BatteryGuard", std::int64_t{0}},
        {"OfflineGuard", 1.0},
        {"SetupShown", std::string("yes")},
        {"AwakeUntil", std::string("1750000000")},
        {"SetupOfferedFor", 1.3},
        {"LoginItem", true},
    };
    EXPECT_TRUE(Prefs::heatGuard(store));
    EXPECT_TRUE(Prefs::batteryGuard(store));
    EXPECT_FALSE(Prefs::offlineGuard(store));
    EXPECT_FALSE(Prefs::setupShown(store));
    EXPECT_EQ(Prefs::awakeUntil(store), std::nullopt);
    EXPECT_EQ(Prefs::setupOfferedFor(store), std::nullopt);
    EXPECT_EQ(Prefs::loginItem(store), std::nullopt);

    // An integer is a number too; a number that is not finite is no time.
    stored()["AwakeUntil"] = std::int64_t{1750000000};
    EXPECT_EQ(Prefs::awakeUntil(store), 1750000000.0);
    // A time that is not finite could never be reached or compared sensibly, so it reads as not
    // set, even though its type is right.
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        stored()["AwakeUntil"] = bad;
        stored()["EnabledByUs"] = bad;
        EXPECT_EQ(Prefs::awakeUntil(store), std::nullopt);
        EXPECT_EQ(Prefs::enabledMarker(store), std::nullopt);
    }
}

TEST_F(PrefsTest, SettersStoreTheKindsTheKeysAreReadAs) {
    Prefs::setBatteryGuard(store, false);
    Prefs::setHeatGuard(store, false);
    Prefs::setOfflineGuard(store, true);
    Prefs::setUnpluggedGuard(store, true);
    Prefs::setScreenOffOnClose(store, false);
    Prefs::setSetupShown(store, true);
    Prefs::setSetupOfferedFor(store, "1.3.3");
    Prefs::setLoginItem(store, "agent");
    Prefs::setAwakeUntil(store, 1750003600.5);
    // There were nine setter calls, so none of them waits for a later one to save.
    EXPECT_EQ(store.writes, 9); // each write is saved before it returns
    EXPECT_EQ(stored(), (Stored{
                            {"BatteryGuard", false},
                            {"HeatGuard", false},
                            {"OfflineGuard", true},
                            {"UnpluggedGuard", true},
                            {"ScreenOffOnClose", false},
                            {"SetupShown", true},
                            {"SetupOfferedFor", std::string("1.3.3")},
                            {"LoginItem", std::string("agent")},
                            {"AwakeUntil", 1750003600.5},
                        }));
    EXPECT_FALSE(Prefs::batteryGuard(store));
    EXPECT_TRUE(Prefs::unpluggedGuard(store));
    EXPECT_EQ(Prefs::awakeUntil(store), 1750003600.5);

    // Nothing removes the key rather than storing an empty value.
    Prefs::setAwakeUntil(store, std::nullopt);
    // A stored empty text would still be a value; with the key gone, the reader returns nothing
    // again.
    Prefs::setSetupOfferedFor(store, std::nullopt);
    Prefs::setLoginItem(store, std::nullopt);
    EXPECT_FALSE(stored().contains("AwakeUntil"));
    EXPECT_FALSE(stored().contains("SetupOfferedFor"));
    EXPECT_FALSE(stored().contains("LoginItem"));
}

TEST_F(PrefsTest, TheMarkerLivesInTwoKeysWrittenTogether) {
    Prefs::setEnabledMarker(store, EnabledMarker{1750000000.25, "cli"});
    // Both keys go out in a single write, so a reader does not find the time without its matching
    // via.
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(stored(), (Stored{{"EnabledByUs", 1750000000.25}, {"EnabledVia", std::string("cli")}}));
    EXPECT_EQ(Prefs::enabledMarker(store), (EnabledMarker{1750000000.25, "cli"}));

    // The new marker has no via, so the old "cli" has to be removed, or it would be read as part
    // of this one.
    Prefs::setEnabledMarker(store, EnabledMarker{5, std::nullopt});
    EXPECT_EQ(stored(), (Stored{{"EnabledByUs", 5.0}}));
    EXPECT_EQ(Prefs::enabledMarker(store), (EnabledMarker{5, std::nullopt}));

    Prefs::setEnabledMarker(store, std::nullopt);
    EXPECT_TRUE(stored().empty());
    // Setting, replacing and removing the marker cost one write each, although two keys are
    // involved.
    EXPECT_EQ(store.writes, 3);
}

TEST_F(PrefsTest, OnlyANumberOrDateInEnabledByUsMakesAMarker) {
    // The via alone is not a marker; the time in EnabledByUs decides whether there is one.
    stored() = {{"EnabledVia", std::string("cli")}};
    EXPECT_EQ(Prefs::enabledMarker(store), std::nullopt);
    stored()["EnabledByUs"] = std::string("1750000000");
    EXPECT_EQ(Prefs::enabledMarker(store), std::nullopt);
    // A date carries the same seconds as a plain number, and now the via stored earlier counts.
    stored()["EnabledByUs"] = PrefDate{1750000000};
    EXPECT_EQ(Prefs::enabledMarker(store), (EnabledMarker{1750000000, "cli"}));
    stored()["EnabledByUs"] = std::int64_t{7};
    stored()["EnabledVia"] = true; // not text: no via
    EXPECT_EQ(Prefs::enabledMarker(store), (EnabledMarker{7, std::nullopt}));
}

TEST_F(PrefsTest, ClearingTheMarkerWritesOnlyWhenThereIsOne) {
    // A leftover via does not count as a marker, so clearing finds nothing to do and leaves it
    // where it is.
    stored() = {{"EnabledVia", std::string("app")}};
    Prefs::clearEnabledMarker(store);
    EXPECT_EQ(store.changes, 0);
    EXPECT_EQ(store.writes, 0);

    stored()["EnabledByUs"] = 10.0;
    stored()["HeatGuard"] = false;
    // Both marker keys disappear in one write, and the unrelated setting stays.
    Prefs::clearEnabledMarker(store);
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(stored(), (Stored{{"HeatGuard", false}}));
}

TEST_F(PrefsTest, AFailedWriteIsLogged) {
    test::LogRecorder recorder;
    // The setter returns nothing, so the log line is how a failed save becomes visible.
    store.failWrites = true;
    Prefs::setHeatGuard(store, false);
    EXPECT_EQ(recorder.lines(),
              std::vector<std::string>{"preferences: couldn't save app.owlstay: disk full"});
}

TEST_F(PrefsTest, ForgetAllRemovesTheDomainAndTheSupportFolder) {
    test::TempDir dir;
    const std::string support = dir / "Owlstay";
    std::filesystem::create_directories(support + "/holds");
    test::writeFile(support + "/holds/a.json", "{}");
    test::writeFile(dir / "calls", "");
    test::writeFile(dir / "defaults", "#!/bin/sh\necho \"$@\" >> '" + dir / "calls" + "'\nexit 1\n");
    std::filesystem::permissions(dir / "defaults", std::filesystem::perms::owner_all);
    ToolTable tools;
    tools.paths = {{"defaults", dir / "defaults"}};
    stored() = {{"HeatGuard", false}};

    Prefs::forgetAll(store, tools, support);
    // The exact text also shows that the tool was called only once.
    EXPECT_EQ(test::readFile(dir / "calls"), "delete app.owlstay\n");
    EXPECT_EQ(store.removedDomains, std::vector<std::string>{"app.owlstay"});
    EXPECT_FALSE(std::filesystem::exists(support));

    // Everything already gone.
    tools.paths.clear();
    // With no tool path and no folder left, the call must still get through and ask the store a
    // second time.
    Prefs::forgetAll(store, tools, support);
    EXPECT_EQ(store.removedDomains.size(), 2u);
}

// Only ever asked about made-up folders: a wrong answer here must not cost a real one.
TEST_F(PrefsTest, TheSupportFolderIsNeverTheRootOrHomeOrAFolderAboveIt) {
    test::TempDir dir;
    // The home folder sits two levels below the temporary one, so there are real folders above it
    // to try, and the link gives it a second name.
    const std::string home = dir / "home/user";
    std::filesystem::create_directories(home + "/.local/share/Owlstay");
    std::filesystem::create_directories(dir / "home/user2");
    std::filesystem::create_directory_symlink(home, dir / "link");
    // Paths are judged by the folder they lead to, not by their text: a trailing slash, "/.",
    // "/.local/.." and the link all lead back to the home folder and are refused. user2 only
    // shares its first letters with it and may go. Empty and relative paths are refused, while a
    // folder that does not exist yet is allowed.
    const struct {
        std::string support;
        bool removable;
    } cases[] = {
        {home + "/.local/share/Owlstay", true},
        {home + "/.local/share/Owlstay/", true},
        {home + "/not/there/yet", true},
        {dir / "home/user2", true},
        {"/", false},
        {"", false},
        {"relative/Owlstay", false},
        {home, false},
        {home + "/", false},
        {home + "/.", false},
        {home + "/.local/..", false},
        {dir / "home", false},
        {dir / "link", false},
        {dir.path(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Prefs::supportRemovable(c.support, home), c.removable) << c.support;
    }
}

} // namespace
} // namespace owl
