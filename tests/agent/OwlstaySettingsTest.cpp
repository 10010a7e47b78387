// `owlstay notifications` reads and changes the app's setting in the app's own preferences file, which the
// bundle's defaults helper reads too, in a private home.
#include "tests/agent/ScriptRunner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace owl {
namespace {

class OwlstaySettings : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root / "tools");
        std::filesystem::create_directories(root / "home");
    }
    std::map<std::string, std::optional<std::string>> env() const {
        return {{"OWL_DRY_SLEEP", "1"},
                {"OWL_DRY_TOOLS", root / "tools"},
                {"OWL_SUPPORT_DIR", root / "support"},
                {"HOME", root / "home"},
                {"XDG_CONFIG_HOME", root / "home/.config"}};
    }
    test::Finished owlstay(const std::vector<std::string>& arguments) {
        return test::runToEnd(OWL_COMMAND, arguments, env(), root.path());
    }
    // What the app reads: the helper answers from the same preferences file.
    std::string stored() {
        return test::runToEnd(OWL_DEFAULTS, {"read", "app.owlstay", "desktopNotifications"}, env(),
                              root.path())
            .out;
    }
    test::TempDir root;
};

TEST_F(OwlstaySettings, NotificationsAreSwitchedOnAndOffAndSaidAsTheyAre) {
    auto run = owlstay({"notifications"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Desktop notifications: off (", 0), 0U) << run.out;

    run = owlstay({"notifications", "on"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Desktop notifications: on\n");
    EXPECT_EQ(stored(), "1\n");
    run = owlstay({"notifications"});
    EXPECT_EQ(run.out.rfind("Desktop notifications: on (", 0), 0U) << run.out;

    run = owlstay({"notifications", "off"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(stored(), "0\n");
}

TEST_F(OwlstaySettings, BadArgumentsAndAFailedWriteChangeNothingAndSaySo) {
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"notifications", "yes"}, {"notifications", "on", "off"}}) {
        const auto run = owlstay(arguments);
        EXPECT_EQ(run.status, 2) << arguments[1];
        EXPECT_NE(run.err.find("notifications takes on or off"), std::string::npos) << run.err;
    }
    EXPECT_EQ(stored(), "");

    // A preferences folder that cannot be made (a file in its place stops root too).
    test::writeFile(root / "home/.config", "not a folder");
    const auto run = owlstay({"notifications", "on"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "owlstay: couldn't change the setting in Owlstay's preferences; it is as it was\n");
    EXPECT_EQ(run.out, "");
}

} // namespace
} // namespace owl
