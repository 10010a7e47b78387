/*
 * Checks how a sound's name becomes a player command and a theme file, and what happens when one
 * is missing. The fixture builds a private bin folder and sound theme under a TempDir, and
 * sounds() hands ThemeSounds a lookup function in place of the real environment. Players and
 * sounds have to be added before they are looked for; command() shows the choice without running
 * it, while play() starts the fake player, which leaves its arguments in a file.
 */
#include "linux/ThemeSounds.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

namespace owl {
namespace {

struct SoundsFixture : ::testing::Test {
    void SetUp() override {
        ::mkdir((root / "bin").c_str(), 0755);
        std::filesystem::create_directories(root / "share/sounds/freedesktop/stereo");
    }
    // A player that notes what it was asked to play.
    void addPlayer(const std::string& name) {
        const std::string path = root / ("bin/" + name);
        // The script joins its arguments with spaces and writes them without a newline, so the
        // file can be compared directly with the expected path.
        test::writeFile(path, "#!/bin/sh\nprintf '%s' \"$*\" > '" + (root / "played") + "'\n");
        ::chmod(path.c_str(), 0755);
    }
    void addSound(const std::string& event) {
        test::writeFile(root / ("share/sounds/freedesktop/stereo/" + event + ".oga"), "x");
    }
    ThemeSounds sounds() {
        // PATH names only the test's own folder, so a player installed on the machine cannot be
        // picked up by accident.
        std::map<std::string, std::string> env{
            {"PATH", root / "bin"}, {"XDG_DATA_DIRS", root / "share"}, {"XDG_DATA_HOME", root / "nothing"}};
        // The map is captured by copy because the lookup function outlives this call.
        return ThemeSounds([env](std::string_view name) -> std::optional<std::string> {
            auto found = env.find(std::string(name));
            return found == env.end() ? std::nullopt : std::optional(found->second);
        });
    }

    test::TempDir root;
};

TEST_F(SoundsFixture, PlaysTheThemeFileThroughTheDesktopPlayer) {
    addPlayer("paplay");
    addSound("message-new-instant");
    auto player = sounds();
    player.play("Pop");
    // The player is a separate process, so its file may appear only after play() has returned.
    ASSERT_TRUE(test::eventually([&] { return !test::readFile(root / "played").empty(); }));
    EXPECT_EQ(test::readFile(root / "played"),
              root / "share/sounds/freedesktop/stereo/message-new-instant.oga");
}

TEST_F(SoundsFixture, CanberraNeedsOnlyTheEventName) {
    addPlayer("canberra-gtk-play");
    const auto how = sounds().command("Tink");
    ASSERT_TRUE(how.has_value());
    EXPECT_EQ(how->program, root / "bin/canberra-gtk-play");
    EXPECT_EQ(how->arguments, std::vector<std::string>{"--id=bell"});
}

TEST_F(SoundsFixture, AMissingSoundPlaysNothingAndSaysSoOnce) {
    addPlayer("paplay"); // a player, but no theme file
    auto player = sounds();
    EXPECT_FALSE(player.command("Pop").has_value());
    EXPECT_FALSE(player.command("Glass").has_value()) << "not one of the app's sounds";
    // Recording starts after the command() calls, so the single line counted below comes from the
    // two play() calls. Their names differ, so the message is limited to one per object, not one
    // per sound.
    test::LogRecorder log;
    player.play("Pop");
    player.play("Tink");
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(root / "played"));
}

} // namespace
} // namespace owl
