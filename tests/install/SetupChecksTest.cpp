/*
 * Runs the setup checks on a made-up machine whose sudo answer, login switch, clock and command
 * files each test sets. The checks first learn whether the rule or the session's own switch works,
 * then compare the installed command with the bundle's. The setup mode, completeness and the
 * offers follow from those two results. The sudo answer is cached for a short time and shared
 * between the checks, which is why several tests count the sudo calls. A test that changes the
 * answer has to move the clock or call checkRule before a cached read sees it.
 */
#include "base/Names.h"
#include "system/Prefs.h"
#include "tests/install/SetupFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace owl {
namespace {

using test::commandText;
using test::SetupWorld;

TEST(SetupChecks, RuleAnswerIsKeptForTwoSecondsOfUptime) {
    SetupWorld world;
    world.sudoAnswers(0);
    EXPECT_TRUE(world.checks->ruleWorks());
    world.sudoAnswers(1, "sudo: a password is required");
    // The cached yes still holds 1.9 s later although sudo would now refuse. The next 0.1 s brings
    // the age to 2 s, where the answer has expired and sudo is asked a second time.
    world.clock.up += 1.9;
    EXPECT_TRUE(world.checks->ruleWorks()) << "within 2 s the first answer stands";
    ASSERT_EQ(world.sudoCalls().size(), 1u);
    // With -l sudo reports whether the command is allowed without running it, and -n keeps it from
    // prompting, so the check cannot change lid sleep or wait for a password.
    EXPECT_EQ(world.sudoCalls()[0], "-n -l " + world.tools.path("pmset") + " -a disablesleep 1");

    world.clock.up += 0.1;
    EXPECT_FALSE(world.checks->ruleWorks());
    EXPECT_EQ(world.sudoCalls().size(), 2u);

    // A fresh check always asks, and what it learns is what the next cached read answers.
    world.sudoAnswers(0);
    const RunResult fresh = world.checks->checkRule();
    EXPECT_EQ(fresh.status, 0);
    EXPECT_TRUE(world.checks->ruleWorks());
    // The third call is checkRule's own; the ruleWorks after it reads the stored answer and adds
    // none.
    EXPECT_EQ(world.sudoCalls().size(), 3u);
}

// A root helper an older setup installed has no holder beside it: the rule alone cannot keep awake,
// so setup is offered again, and says why.
TEST(SetupChecks, ARuleWhoseHelperHasNoHolderBesideItDoesNotCount) {
    SetupWorld world;
    world.sudoAnswers(0);
    std::filesystem::remove(world.dir / "libexec/owlstay/owlstay-holder");
    const RunResult check = world.checks->checkRule();
    // sudo itself answered 0, so this status comes from the check for the holder, which turns a
    // working rule into a failed one and gives the reason as output.
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.output, "the rule works, but " + world.dir / "libexec/owlstay/owlstay-holder" +
                                " is missing beside the helper it names");
    EXPECT_FALSE(world.checks->ruleWorks());
}

TEST(SetupChecks, ASudoThatCannotStartMeansNoRule) {
    SetupWorld world;
    // Nothing exists at this path, so the program cannot be started at all; that counts as no rule
    // and not as an error for the caller.
    world.tools.paths["sudo"] = world.dir / "missing/sudo";
    EXPECT_FALSE(world.checks->ruleWorks());
}

TEST(SetupChecks, InstalledCommandNeedsAnUpdateOnlyWhenItDiffers) {
    struct Case {
        const char* name;
        std::optional<std::string> installed; // absent: nothing at the command path
        std::optional<std::string> ours;      // absent: the bundle has no command
        bool needsUpdate;
    };
    // The explicit length keeps the bytes after the embedded zero, where a plain C string would
    // end. The literal is split after \x7f because E and F are hex digits and would be read as
    // part of the escape. The bytes added at the end are not valid UTF-8, so the files have to be
    // compared as raw bytes.
    const std::string build = std::string("\x7f"
                                          "ELF\x02\x01\x01\0owlstay",
                                          16) +
                              "\xff\xfe program";
    // An update needs both sides: with nothing installed there is nothing to replace, and with no
    // command in the bundle there is nothing to replace it with, so both rows say no.
    const std::vector<Case> cases{
        {"nothing installed", std::nullopt, build, false},
        {"the same build", build, build, false},
        {"another build", build + "!", build, true},
        {"a script an older setup installed", commandText, build, true},
        {"bundle copy missing", "#!/bin/sh\necho other\n", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SetupWorld world;
        if (c.installed) {
            world.installCommand(*c.installed);
        }
        if (c.ours) {
            test::writeFile(world.paths.commandSource, *c.ours);
        } else {
            // The world comes with a command in its bundle, so the missing case has to remove it.
            std::filesystem::remove(world.paths.commandSource);
        }
        EXPECT_EQ(world.checks->toolNeedsUpdate(), c.needsUpdate) << c.name;
    }

    SetupWorld folder;
    // A folder at the command path exists but cannot be read as a file, so it counts as a command
    // that differs.
    std::filesystem::create_directories(folder.paths.command);
    EXPECT_TRUE(folder.checks->toolNeedsUpdate()) << "something unreadable sits at the command path";
}

TEST(SetupChecks, ModeCompletenessAndTheOfferFollowTheRuleAndTheCommand) {
    struct Case {
        const char* name;
        bool ruleWorks;
        std::optional<std::string> installed;
        std::optional<std::string> offeredFor;
        SetupMode mode;
        bool complete;
        bool offerAgain;
    };
    const std::string outdated = "#!/bin/sh\necho old\n";
    const std::string version(Names::version);
    // A missing command leaves setup complete, as "rule only" shows, but an outdated one does not.
    // The offer comes back for an outdated command, with or without a rule, until it has been made
    // for the current version: an earlier offer for 1.0 does not silence it. A fresh machine gets
    // no repeated offer.
    const std::vector<Case> cases{
        {"fresh machine", false, std::nullopt, std::nullopt, SetupMode::finish, false, false},
        {"rule only", true, std::nullopt, std::nullopt, SetupMode::installCommand, true, false},
        {"all current", true, commandText, std::nullopt, SetupMode::finish, true, false},
        {"outdated command", true, outdated, std::nullopt, SetupMode::updateCommand, false, true},
        {"outdated, offered for an older version", true, outdated, "1.0", SetupMode::updateCommand, false,
         true},
        {"outdated, already offered", true, outdated, version, SetupMode::updateCommand, false, false},
        {"no rule, outdated command", false, outdated, std::nullopt, SetupMode::finish, false, true},
    };
    for (const auto& c : cases) {
        SetupWorld world;
        world.sudoAnswers(c.ruleWorks ? 0 : 1);
        if (c.installed) {
            world.installCommand(*c.installed);
        }
        Prefs::setSetupOfferedFor(world.preferences, c.offeredFor);
        EXPECT_EQ(world.checks->setupMode(), c.mode) << c.name;
        EXPECT_EQ(world.checks->setupComplete(), c.complete) << c.name;
        EXPECT_EQ(world.checks->offerSetupAgain(), c.offerAgain) << c.name;
        EXPECT_EQ(world.checks->offerInstallCommand(), c.mode == SetupMode::installCommand) << c.name;
        // The clock stands still during the case, so the four checks above are answered from one
        // cached sudo result.
        EXPECT_EQ(world.sudoCalls().size(), 1u) << c.name << ": both checks use one sudo answer";
    }
}

TEST(SetupChecks, TheSessionsOwnSwitchCountsAsAWorkingSwitchAndEveryInstalledCommandCounts) {
    SetupWorld world;
    world.ownSwitch(true);
    EXPECT_TRUE(world.checks->ownSwitchWorks());
    EXPECT_TRUE(world.checks->setupComplete()) << "no rule needed, and no command is not a missing setup";
    EXPECT_EQ(world.checks->setupMode(), SetupMode::finishOwn);
    // Setup is complete without a command, but installing one is still offered, so the two answers
    // must not be merged.
    EXPECT_TRUE(world.checks->offerInstallCommand());

    // The command installed without a password counts, and is kept current like the root one.
    std::filesystem::create_directories(std::filesystem::path(world.paths.userCommand).parent_path());
    // This text differs from the bundle's command, so the mode changes from finishOwn to
    // updateCommand; writing the bundle's text below ends the offer.
    test::writeFile(world.paths.userCommand, "#!/bin/sh\necho old\n");
    EXPECT_EQ(world.checks->installedCommand(), world.paths.userCommand);
    EXPECT_TRUE(world.checks->toolNeedsUpdate());
    EXPECT_EQ(world.checks->setupMode(), SetupMode::updateCommand);
    test::writeFile(world.paths.userCommand, commandText);
    EXPECT_FALSE(world.checks->offerInstallCommand());

    // The package's own command is the bundle's; its package manager keeps it current.
    SetupWorld packaged;
    packaged.paths.packagedCommand = packaged.dir / "usr/bin/owlstay";
    // The packaged command leads to a file that differs from the bundle's, yet no update is
    // wanted: being the package's own command decides before the contents do.
    test::writeFile(packaged.dir / "stale", "#!/bin/sh\necho old\n");
    std::filesystem::create_directories(packaged.dir / "usr/bin");
    std::filesystem::create_symlink(packaged.dir / "stale", *packaged.paths.packagedCommand);
    // Built after packagedCommand is set, so that these checks start with the changed paths.
    SetupChecks checks(packaged.tools, packaged.clock, packaged.preferences, packaged.paths);
    EXPECT_EQ(checks.installedCommand(), *packaged.paths.packagedCommand);
    EXPECT_FALSE(checks.toolNeedsUpdate());
    packaged.sudoAnswers(0);
    EXPECT_EQ(checks.setupMode(), SetupMode::finish) << "the command is there: nothing to install";

    // Where logind says no (an SSH session), the rule is what setup is for.
    SetupWorld refused;
    // A refusal from the login manager differs from having none: setup can still help by
    // installing the rule, so the mode is finish and there is no reason to show.
    refused.ownSwitch(false);
    EXPECT_FALSE(refused.checks->ownSwitchWorks());
    EXPECT_FALSE(refused.checks->setupComplete());
    EXPECT_EQ(refused.checks->setupMode(), SetupMode::finish);

    // Where no login manager runs, nothing setup installs could switch: it says why, whatever sudo says.
    SetupWorld none;
    // The "none: " prefix marks a machine without a login manager, and the text after it becomes
    // the reason shown. sudo answers 0 here, so noSwitch has to be decided before the rule is
    // considered.
    none.switchAnswer("none: no login manager: no system bus to reach it on");
    none.sudoAnswers(0);
    EXPECT_FALSE(none.checks->ownSwitchWorks());
    EXPECT_EQ(none.checks->noSwitchReason(), "no login manager: no system bus to reach it on");
    EXPECT_EQ(none.checks->setupMode(), SetupMode::noSwitch);
    EXPECT_EQ(refused.checks->noSwitchReason(), std::nullopt);
}

TEST(SetupPaths, BundleResourcesAndTheHelperWhereTheRuleNamesIt) {
    // The second argument selects Linux. The command and helper sources lie inside the bundle,
    // while the command and the rule file have fixed places outside it. Without Linux there is no
    // helper source, since the macOS rule names the system's own pmset.
    const SetupPaths linux = setupPathsFor("/opt/My Owl.app", true);
    EXPECT_EQ(linux.commandSource, "/opt/My Owl.app/Contents/Resources/owlstay");
    EXPECT_EQ(linux.pmsetHelperSource, "/opt/My Owl.app/Contents/Helpers/pmset");
    EXPECT_EQ(linux.command, Paths::command());
    EXPECT_EQ(linux.sudoers, Paths::sudoers());
    EXPECT_FALSE(setupPathsFor("/Applications/Owlstay.app", false).pmsetHelperSource);
}

} // namespace
} // namespace owl
