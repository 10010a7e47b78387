/*
 * Runs the defaults tool as a process of its own and checks its work through a PlistPreferences
 * store opened on the same folder, so values must survive the way through the file in both
 * directions. Most tests share one domain, which is removed after each of them, so none sees
 * another's keys. Status 0 is success, 1 a missing item or a bad value with a message, and 64 a
 * command whose form is wrong.
 */
#include "base/Paths.h"
#include "linux/PlistPreferences.h"
#include "system/Prefs.h"
#include "system/Run.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace owl {
namespace {

// The tool works on the folder the app uses, which the test process has made private.
class DefaultsTool : public ::testing::Test {
protected:
    RunResult defaults(std::vector<std::string> arguments) { return run(OWL_DEFAULTS, arguments); }
    const std::string domain = "test.defaults";
    // The store is given a folder, and the one that holds Paths::preferences() is its parent path.
    PlistPreferences store{std::filesystem::path(Paths::preferences()).parent_path().string()};
    // Runs after a failed assertion too; a key left behind would break the tests that expect the
    // domain to be gone.
    void TearDown() override { store.removeDomain(domain); }
};

TEST_F(DefaultsTool, WritesTypedValuesTheAppReads) {
    EXPECT_EQ(defaults({"write", domain, "EnabledByUs", "-float", "1750000000.25"}).status, 0);
    EXPECT_EQ(defaults({"write", domain, "EnabledVia", "-string", "cli"}).status, 0);
    EXPECT_EQ(defaults({"write", domain, "HeatGuard", "-bool", "NO"}).status, 0);
    // Without a type flag the value is kept as a string.
    EXPECT_EQ(defaults({"write", domain, "Note", "two words"}).status, 0);

    // The quarter has an exact binary form, so comparing the doubles for equality is sound.
    EXPECT_EQ(store.get(domain, "EnabledByUs"), PrefValue(1750000000.25));
    EXPECT_EQ(store.get(domain, "EnabledVia"), PrefValue(std::string("cli")));
    EXPECT_EQ(store.get(domain, "HeatGuard"), PrefValue(false));
    EXPECT_EQ(store.get(domain, "Note"), PrefValue(std::string("two words")));

    EXPECT_EQ(defaults({"read", domain, "EnabledByUs"}).output, "1750000000.25");
    EXPECT_EQ(defaults({"read", domain, "HeatGuard"}).output, "0");
    // Strings are quoted only where they need it: cli stands bare, "two words" does not. A bool
    // prints as 0 or 1.
    EXPECT_EQ(defaults({"read", domain}).output, "{\n"
                                                 "    EnabledByUs = 1750000000.25;\n"
                                                 "    EnabledVia = cli;\n"
                                                 "    HeatGuard = 0;\n"
                                                 "    Note = \"two words\";\n"
                                                 "}");
}

TEST_F(DefaultsTool, WritesSeveralTypedKeysInOneRun) {
    // Set beforehand so that the next run has to replace one key while it adds two others.
    EXPECT_EQ(defaults({"write", domain, "EnabledVia", "-string", "app"}).status, 0);
    // Each key brings its own flag and value, so nine words after the domain make three writes.
    const RunResult both = defaults({"write", domain, "EnabledByUs", "-float", "1750000000", "EnabledVia",
                                     "-string", "cli", "HeatGuard", "-bool", "YES"});
    EXPECT_EQ(both.status, 0) << both.output;
    EXPECT_EQ(store.get(domain, "EnabledByUs"), PrefValue(1750000000.0));
    EXPECT_EQ(store.get(domain, "EnabledVia"), PrefValue(std::string("cli")));
    EXPECT_EQ(store.get(domain, "HeatGuard"), PrefValue(true));
}

TEST_F(DefaultsTool, DeletesKeysAndTheDomain) {
    store.set(domain, "EnabledByUs", 5.0);
    store.set(domain, "EnabledVia", std::string("cli"));
    // The tool is another process and sees only what has reached the file, so the values are
    // written out before it runs. An empty result means no error.
    ASSERT_EQ(store.synchronise(domain), std::nullopt);

    // With a key, only that key goes and EnabledByUs keeps its 5.0; without one, the whole domain
    // goes.
    EXPECT_EQ(defaults({"delete", domain, "EnabledVia"}).status, 0);
    EXPECT_EQ(store.get(domain, "EnabledVia"), std::nullopt);
    EXPECT_EQ(store.get(domain, "EnabledByUs"), PrefValue(5.0));
    EXPECT_EQ(defaults({"delete", domain}).status, 0);
    EXPECT_FALSE(store.hasDomain(domain));

    // Deleting what is already gone is an error with status 1, not a quiet success.
    const RunResult again = defaults({"delete", domain});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.output, "defaults: domain test.defaults does not exist");
}

TEST_F(DefaultsTool, RefusesBadInputWithoutWriting) {
    // An empty output means that the text is not compared, only the status.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string output;
    } cases[] = {
        {{"read", "test.defaults", "Missing"},
         1,
         "defaults: the domain/default pair of (test.defaults, Missing) does not exist"},
        {{"delete", "test.defaults", "Missing"},
         1,
         "defaults: the domain/default pair of (test.defaults, Missing) does not exist"},
        {{"write", "test.defaults", "AwakeUntil", "-float", "nan"},
         1,
         "defaults: \"nan\" is not a value for -float"},
        {{"write", "test.defaults", "AwakeUntil", "-float", "12abc"},
         1,
         "defaults: \"12abc\" is not a value for -float"},
        {{"write", "test.defaults", "HeatGuard", "-bool", "maybe"},
         1,
         "defaults: \"maybe\" is not a value for -bool"},
        {{"write", "../etc", "Key", "x"}, 1, "defaults: \"../etc\" is not a domain name"},
        {{"write", "test.defaults", "Key", "-array", "x"}, 64, ""},
        // Several keys: all typed, all valid, or nothing is written.
        {{"write", "test.defaults", "EnabledByUs", "-float", "1", "EnabledVia", "-string", "cli", "Late",
          "-bool", "maybe"},
         1,
         "defaults: \"maybe\" is not a value for -bool"},
        {{"write", "test.defaults", "EnabledByUs", "-float", "1", "EnabledVia", "cli"}, 64, ""},
        {{"write", "test.defaults", "EnabledByUs", "-float", "1", "EnabledVia", "-string"}, 64, ""},
        {{"write", "test.defaults", "EnabledByUs", "-float", "1", "EnabledVia", "-array", "x"}, 64, ""},
        {{"frobnicate", "test.defaults"}, 64, ""},
        {{}, 64, ""},
    };
    for (const auto& c : cases) {
        const RunResult result = defaults(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.output;
        if (!c.output.empty()) {
            EXPECT_EQ(result.output, c.output);
        }
    }
    // One check after all the cases is enough, since any write to test.defaults would have created
    // the domain. It catches a run that stores EnabledByUs, which is valid, before it finds that
    // "maybe" is no bool.
    EXPECT_FALSE(store.hasDomain(domain));
}

TEST_F(DefaultsTool, AChangeMadeWithTheToolIsSeenAtTheNextRead) {
    // Opened before the tool writes and kept open, so the reads below pass only if the store picks
    // up changes made by another process.
    PlistPreferences app(std::filesystem::path(Paths::preferences()).parent_path().string());
    Prefs::setHeatGuard(app, true);
    Prefs::setEnabledMarker(app, EnabledMarker{100, "app"});
    EXPECT_EQ(defaults({"write", "app.owlstay", "HeatGuard", "-bool", "false"}).status, 0);
    EXPECT_EQ(defaults({"write", "app.owlstay", "EnabledVia", "-string", "cli"}).status, 0);
    EXPECT_FALSE(Prefs::heatGuard(app));
    // The marker is spread over two keys. The tool changed only EnabledVia, so the 100 the app
    // wrote must still be there beside "cli".
    EXPECT_EQ(Prefs::enabledMarker(app), (EnabledMarker{100, "cli"}));
    // TearDown clears test.defaults only, so this domain has to be removed here.
    app.removeDomain("app.owlstay");
}

} // namespace
} // namespace owl
