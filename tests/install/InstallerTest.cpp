/*
 * Checks the installer's decisions without running a script: what it hands to the admin runner,
 * how it turns the answer into an outcome, and what it logs. A fake runner records the commands,
 * and the expected script is built with installScript itself, so its wording is not repeated here.
 * After a successful rule install the installer asks sudo whether the rule works, and the tests
 * count those calls to see when that happens.
 */
#include "install/Installer.h"
#include "install/Scripts.h"
#include "system/LoginName.h"
#include "tests/install/SetupFixture.h"
#include "tests/support/FakeAdminRunner.h"
#include "tests/support/LogRecorder.h"
#include "ui/Copy.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

using Outcome = Installer::Outcome;

// The setup world, the runner and the log belong to the fixture, so recorded commands and sudo
// calls add up over a whole test, even across several installers.
class InstallerTest : public ::testing::Test {
protected:
    Installer installer(const std::string& user = "alice", bool dry = false) {
        return Installer(admin, world.tools, *world.checks, user, dry);
    }
    // The script the admin runner should have been given for this plan.
    std::string scriptFor(std::optional<std::string> user, bool tool) {
        // The rule and the command are independent parts of the plan. The result is dereferenced
        // unchecked, so callers ask for at least one of them.
        InstallPlan plan;
        plan.sudoersFile = world.paths.sudoers;
        plan.cliDestination = world.paths.command;
        plan.ruleUser = user;
        // The helper travels with the rule because the rule names the installed helper; a
        // command-only script leaves it out.
        if (user) {
            plan.pmsetHelperSource = world.paths.pmsetHelperSource;
        }
        if (tool) {
            plan.cliSource = world.paths.commandSource;
        }
        return *installScript(plan, world.tools);
    }

    test::SetupWorld world;
    test::FakeAdminRunner admin;
    test::LogRecorder log;
};

TEST_F(InstallerTest, RuleAndCommandInstalledAndTheRuleReadBackFresh) {
    world.sudoAnswers(1);
    // This first check makes the checks remember a failure, which the install has to replace.
    EXPECT_FALSE(world.checks->ruleWorks()) << "before setup";
    world.sudoAnswers(0);

    EXPECT_EQ(installer().install(true, true), Outcome::done());
    ASSERT_EQ(admin.commands.size(), 1u);
    EXPECT_EQ(admin.commands[0], scriptFor("alice", true));
    EXPECT_NE(admin.commands[0].find("Contents/Helpers/pmset"), std::string::npos)
        << "the helper the rule names goes in with it";
    EXPECT_EQ(log.lines(), std::vector<std::string>{"setup: installed " + world.paths.sudoers + " " +
                                                    world.paths.command});
    // The installer asked sudo again at once, and its answer serves the next check.
    EXPECT_EQ(world.sudoCalls().size(), 2u);
    EXPECT_TRUE(world.checks->ruleWorks());
    EXPECT_EQ(world.sudoCalls().size(), 2u);
}

TEST_F(InstallerTest, RuleOnlyNamesTheSudoersFileAlone) {
    world.sudoAnswers(0);
    EXPECT_EQ(installer().install(true, false), Outcome::done());
    EXPECT_EQ(admin.commands, std::vector<std::string>{scriptFor("alice", false)});
    EXPECT_EQ(log.lines(), std::vector<std::string>{"setup: installed " + world.paths.sudoers});
}

TEST_F(InstallerTest, CommandOnlyNeitherWritesNorChecksTheRule) {
    EXPECT_EQ(installer().install(false, true), Outcome::done());
    EXPECT_EQ(admin.commands, std::vector<std::string>{scriptFor(std::nullopt, true)});
    // The plan still carries the rule file's path, but without a user it must not reach the
    // script.
    EXPECT_EQ(admin.commands[0].find("sudoers"), std::string::npos);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"setup: installed " + world.paths.command});
    EXPECT_TRUE(world.sudoCalls().empty());
}

TEST_F(InstallerTest, RuleThatSudoIgnoresGivesTheNote) {
    world.sudoAnswers(1, "Sorry, user alice may not run sudo on owl.");
    // The script succeeded, so this is done with a note rather than a failure; sudo's own words go
    // to the log.
    EXPECT_EQ(installer().install(true, true), Outcome::done(std::string(Copy::ruleNotRead)));
    EXPECT_TRUE(
        log.contains("setup: sudo isn't reading the rule: Sorry, user alice may not run sudo on owl."));
}

TEST_F(InstallerTest, RefusedAccountNameSkipsTheRuleButNotTheCommand) {
    // The name holds both kinds of quote and a backslash. The log line shows it in quoted form,
    // with the double quotes and the backslash escaped.
    const std::string name = "o'brien \"jr\"\\x";
    EXPECT_EQ(installer(name).install(true, true), Outcome::done(std::string(Copy::accountNameNoRule)));
    EXPECT_EQ(admin.commands, std::vector<std::string>{scriptFor(std::nullopt, true)});
    EXPECT_EQ(
        log.lines(),
        (std::vector<std::string>{
            "setup: account name \"o'brien \\\"jr\\\"\\\\x\" can't go in a sudoers rule, skipping the rule",
            "setup: installed " + world.paths.command}));
    EXPECT_TRUE(world.sudoCalls().empty());
}

TEST_F(InstallerTest, NothingToDoStillReportsInstalled) {
    // With the bundled command gone and an empty account name, neither part is left to install, so
    // no prompt may appear. The file stays missing for the second half, where a valid user asks
    // for the command alone.
    std::filesystem::remove(world.paths.commandSource);
    EXPECT_EQ(installer("").install(true, true), Outcome::done(std::string(Copy::accountNameNoRule)));
    EXPECT_TRUE(admin.commands.empty());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "setup: account name \"\" can't go in a sudoers rule, skipping the rule",
                               "setup: installed"}));

    log.clear();
    EXPECT_EQ(installer().install(false, true), Outcome::done()) << "a bundle without the command";
    EXPECT_TRUE(admin.commands.empty());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"setup: installed"});
}

TEST_F(InstallerTest, PromptAndScriptFailures) {
    struct Case {
        AdminError error;
        Outcome outcome;
        std::string line;
    };
    // -128 means the user cancelled and 3 that the rule check failed; both have fixed outcomes
    // whatever the message. The other codes here pass the runner's message on to the user.
    const std::vector<Case> cases{
        {{-128, "User cancelled."}, Outcome::cancelled(), "setup: password prompt cancelled"},
        {{3, ""}, Outcome::failed(std::string(Copy::ruleFailedCheck)), "setup failed (3): "},
        {{1, "install: cannot create regular file"},
         Outcome::failed("Setup didn’t finish: install: cannot create regular file"),
         "setup failed (1): install: cannot create regular file"},
        {{127, "Not authorised"},
         Outcome::failed("Setup didn’t finish: Not authorised"),
         "setup failed (127): Not authorised"},
    };
    for (const auto& c : cases) {
        log.clear();
        admin.outcome = c.error;
        EXPECT_EQ(installer().install(true, true), c.outcome) << c.line;
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
    }
    // The list covers all four rows, since nothing clears it inside the loop.
    EXPECT_TRUE(world.sudoCalls().empty()) << "a failed script is not followed by a rule check";
}

TEST_F(InstallerTest, TestModeNeverPrompts) {
    // Test mode ends as a cancelled prompt, so it leaves both log lines: the script it would have
    // run, then the cancellation.
    EXPECT_EQ(installer("alice", true).install(true, true), Outcome::cancelled());
    EXPECT_TRUE(admin.commands.empty());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"test mode: would ask for the admin password to run: " +
                                                         scriptFor("alice", true),
                                                     "setup: password prompt cancelled"}));
}

TEST(DebugQuoted, EscapesLikeADebugger) {
    EXPECT_EQ(debugQuoted("alice"), "\"alice\"");
    EXPECT_EQ(debugQuoted("a\tb\nc\r\\\"d\""), "\"a\\tb\\nc\\r\\\\\\\"d\\\"\"");
    EXPECT_EQ(debugQuoted(std::string("x\0y\x1b", 4)), "\"x\\0y\\u{1B}\"");
    EXPECT_EQ(debugQuoted("José"), "\"José\"");
}

TEST(ShortUserName, IsTheAccountThisProcessRunsAs) {
    const std::string name = loginName();
    EXPECT_FALSE(name.empty());
    // A slash would mean that a path, such as the home folder, came back instead of a name.
    EXPECT_EQ(name.find('/'), std::string::npos);
}

} // namespace
} // namespace owl
