/*
 * Checks the command line built for pmset and the two calls that run a command as administrator. A
 * fake runner returns a chosen outcome and records the commands it receives, while a recorder
 * collects the log lines. Comparing both with the returned value shows what was asked, logged and
 * passed back.
 */
#include "system/SleepControl.h"
#include "system/ToolTable.h"

#include "tests/support/FakeAdminRunner.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

TEST(AdminCommands, ThePmsetCommandIsTheOneTheSudoersRuleAllows) {
    EXPECT_EQ(pmsetCommand(macOSTools(), true), "/usr/bin/pmset -a disablesleep 1");
    EXPECT_EQ(pmsetCommand(macOSTools(), false), "/usr/bin/pmset -a disablesleep 0");
    EXPECT_EQ(pmsetCommand(linuxTools("/opt/Owlstay.app"), true),
              "/usr/local/libexec/owlstay/pmset -a disablesleep 1");

    // A path with a space and a single quote must still be one shell word. The whole path goes in
    // single quotes, and the inner quote becomes '\'' which closes the quoting, adds a literal
    // quote and opens it again.
    ToolTable odd;
    odd.paths = {{"pmset", "/tmp/dry tools/it's/pmset"}};
    EXPECT_EQ(pmsetCommand(odd, false), "'/tmp/dry tools/it'\\''s/pmset' -a disablesleep 0");
}

TEST(AdminCommands, PmsetAsAdminReportsEachOutcome) {
    // Success logs nothing. Code -128 is worded as a cancelled prompt and its message is dropped,
    // while other codes, even 0, are logged as failures with number and message.
    const struct {
        std::optional<AdminError> outcome;
        bool ok;
        std::vector<std::string> lines;
    } cases[] = {
        {std::nullopt, true, {}},
        {AdminError{-128, "User canceled."}, false, {"quit: password prompt cancelled"}},
        {AdminError{127, "Not authorized"}, false, {"quit: pmset as admin failed (127): Not authorized"}},
        {AdminError{0, ""}, false, {"quit: pmset as admin failed (0): "}},
    };
    for (const auto& c : cases) {
        test::FakeAdminRunner admin;
        admin.outcome = c.outcome;
        test::LogRecorder recorder;
        EXPECT_EQ(pmsetAsAdmin(admin, macOSTools(), false, "quit", false), c.outcome);
        EXPECT_EQ(admin.commands, std::vector<std::string>{"/usr/bin/pmset -a disablesleep 0"});
        EXPECT_EQ(recorder.lines(), c.lines);
    }
}

TEST(AdminCommands, TestModeAsksNobodyAndActsAsACancelledPrompt) {
    test::FakeAdminRunner admin;
    test::LogRecorder recorder;

    // Two calls give three log lines: each logs the command it would run, and only pmsetAsAdmin
    // adds the cancelled line with its "menu" prefix.
    EXPECT_EQ(runAsAdmin(admin, "/bin/echo \"x\"", true), (AdminError{-128, "test mode"}));
    EXPECT_EQ(pmsetAsAdmin(admin, macOSTools(), true, "menu", true), (AdminError{-128, "test mode"}));

    EXPECT_TRUE(admin.commands.empty());
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "test mode: would ask for the admin password to run: /bin/echo \"x\"",
                                    "test mode: would ask for the admin password to run: /usr/bin/pmset -a "
                                    "disablesleep 1",
                                    "menu: password prompt cancelled",
                                }));
}

TEST(AdminCommands, OutsideTestModeTheRunnersAnswerIsPassedOn) {
    test::FakeAdminRunner admin;
    admin.outcome = AdminError{3, "visudo: syntax error"};
    EXPECT_EQ(runAsAdmin(admin, "/bin/sh /tmp/setup", false), admin.outcome);
    EXPECT_EQ(admin.commands, std::vector<std::string>{"/bin/sh /tmp/setup"});
}

} // namespace
} // namespace owl
