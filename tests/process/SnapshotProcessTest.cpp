// The app entered through OWL_SNAPSHOT: it renders and exits, whatever else runs.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

using namespace std::chrono_literals;

namespace owl {
namespace {

class SnapshotProcess : public ::testing::Test {
protected:
    // A nullopt snapshot gives an ordinary run that logs and stays up; any string, even an empty
    // one, makes the app render and exit.
    std::map<std::string, std::optional<std::string>> env(std::optional<std::string> snapshot) const {
        return {
            {"XDG_STATE_HOME", root / "state"},
            {"XDG_DATA_HOME", root / "data"},
            {"XDG_CONFIG_HOME", root / "config"},
            {"XDG_RUNTIME_DIR", root / "run"},
            {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"QT_QPA_PLATFORM", std::nullopt},
            {"OWL_DRY_SLEEP", "1"},
            {"OWL_SUPPORT_DIR", root / "support"},
            {"OWL_SNAPSHOT", snapshot},
        };
    }
    std::string logText() const { return test::readFile(root / "state/Owlstay/Owlstay.log"); }

    // The runtime folder has to belong to its user alone, hence 0700. The other folders named in
    // env are not made here.
    void SetUp() override { ::mkdir((root / "run").c_str(), 0700); }

    test::TempDir root;
};

TEST_F(SnapshotProcess, RendersBesideARunningCopyWithoutTouchingItsState) {
    test::ChildProcess first(OWL_APP, {}, env(std::nullopt));
    // Settled: the first poll has been applied.
    ASSERT_TRUE(test::eventually([&] { return logText().find("state: ") != std::string::npos; }));
    // Taken while the first copy still runs, so the log may grow before it is read again; that is
    // why only this prefix is compared below.
    const std::string before = logText();

    // Both processes get the same folders, so a renderer that logged or gave way to the first copy
    // would show in the one log they share.
    test::ChildProcess renderer(OWL_APP, {}, env(root / "shots"));
    EXPECT_EQ(renderer.wait(60s), 0);
    EXPECT_TRUE(std::filesystem::exists(root / "shots/glyph-sun-2x-light.png"));
    EXPECT_TRUE(std::filesystem::exists(root / "shots/notice-switched-on.png"));
    // The running copy goes on logging; the renderer adds nothing, not even "already running".
    const std::string after = logText();
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(after.find("already running"), std::string::npos);
    // Looks for a second start past the first hit. With no hit at all, npos + 1 wraps to 0 and the
    // search ends in npos again.
    EXPECT_EQ(after.find("started ", after.find("started ") + 1), std::string::npos);

    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(10s), 0);
}

TEST_F(SnapshotProcess, AnEmptyValueStillRendersIntoTheDefaultFolder) {
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(::chdir(root.path().c_str()), 0); // the child starts in the working folder
    test::ChildProcess renderer(OWL_APP, {}, env(""));
    // The working folder belongs to the whole test process, so it is put back as soon as the child
    // has started, before any check can end the test.
    ASSERT_EQ(::chdir(here), 0);
    EXPECT_EQ(renderer.wait(60s), 0);
    EXPECT_TRUE(std::filesystem::exists(root / "owlstay-snapshots/glyphs.png"));
    EXPECT_FALSE(std::filesystem::exists(root / "state/Owlstay/Owlstay.log"));
}

// In every language, and in the pseudo-language a third longer, the windows, alerts and notices
// leave no text cut off (clipped.txt names any), and the pictures are of that language.
TEST_F(SnapshotProcess, NoLanguageCutsAText) {
    auto rendered = [&](const std::string& language) {
        auto environment = env(root / ("shots-" + language));
        environment["LANGUAGE"] = language;
        environment["LANG"] = "C";
        environment["LC_ALL"] = std::nullopt;
        environment["LC_MESSAGES"] = std::nullopt;
        test::ChildProcess renderer(OWL_APP, {}, environment);
        EXPECT_EQ(renderer.wait(60s), 0) << language;
        return std::filesystem::path(root / ("shots-" + language));
    };
    const auto english = rendered("en");
    for (const std::string language : {"en@pseudo", "de", "fr", "es", "it", "pt_BR", "ru", "ja", "zh_CN"}) {
        const auto shots = rendered(language);
        ASSERT_TRUE(std::filesystem::exists(shots / "clipped.txt")) << language;
        EXPECT_EQ(test::readFile(shots / "clipped.txt"), "") << language;
        EXPECT_NE(test::readFile(shots / "setup-finish.png"), test::readFile(english / "setup-finish.png"))
            << language << " is drawn in English";
    }
    EXPECT_EQ(test::readFile(english / "clipped.txt"), "");
}

} // namespace
} // namespace owl
