// Uninstall against temp places: a temp rule file and command, a temp bundle and trash, fake power
// tools; the administrator script runs for real, as root, and the rule file is read back with visudo.
#include "install/Uninstaller.h"
#include "install/Sudoers.h"
#include "linux/LinuxBundleFiles.h"
#include "system/LoginName.h"
#include "system/Prefs.h"
#include "system/Run.h"
#include "system/ToolTable.h"
#include "tests/support/BundleFixture.h"
#include "tests/support/FakeAdminRunner.h"
#include "tests/support/FakeAlerts.h"
#include "tests/support/FakeLoginSwitch.h"
#include "tests/support/FakePasteboard.h"
#include "tests/support/FakePreferences.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/ShellAdminRunner.h"
#include "ui/Copy.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace owl {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// The rule file's two comment lines; their wording is pinned by the plan tests.
const std::string header = sudoersHeader()[0] + "\n" + sudoersHeader()[1] + "\n";

// Gives each test a private installation under one temp folder. The tests change `setting`,
// `bundle`, `tools` or the fakes first and then call `uninstall()`, which builds an Uninstaller
// from whatever those members hold at that moment. GoogleTest makes a new fixture for each test,
// so a changed setting does not reach the next one.
class UninstallerTest : public ::testing::Test {
protected:
    // The members declared at the end of the class are initialised before this body runs, so
    // `bundle`, `setting` and `tools` can be used here. No rule file, command, helper or link is
    // made: a test that wants one installs it itself.
    UninstallerTest() {
        test::makeBundle(bundle, "app.owlstay", "1.3.3");
        // A nested folder and a file, so removing the settings has to take a whole tree and not
        // just an empty folder.
        fs::create_directories(setting.support + "/holds");
        writeFile(setting.support + "/status.json", "{}");
        // pmset reports and switches a state file; sudo runs it when the rule "works".
        tool("pmset", "case \"$1\" in\n"
                      "-g) echo 'System-wide power settings:'; printf ' SleepDisabled\\t\\t%s\\n' \"$(cat '" +
                          dir / "state" +
                          "')\";;\n"
                          "-a) echo \"$3\" > '" +
                          dir / "state" + "';;\nesac\n");
        // As in an SSH session: the session may not switch with its own inhibitor, the rule must.
        tool("pmset-read",
             "[ \"$1\" = -a ] && { echo 'pmset: the root switch (sudo) is needed' >&2; exit 3; }\n"
             "exec '" +
                 dir / "tools/pmset" + "' \"$@\"\n");
        // Records its arguments before it looks at `rule-works`, so a refused call leaves
        // `sudo-calls` behind too, and a missing file proves sudo was not run. With the rule
        // working, `sudo -n pmset -a disablesleep 0` loses `-n` to the shift and runs the rest,
        // where `$3` is 0 and the state file becomes "0\n".
        tool("sudo", "printf '%s\\n' \"$*\" >> '" + dir / "sudo-calls" + "'\n[ -f '" + dir / "rule-works" +
                         "' ] || { echo 'a password is required' >&2; exit 1; }\nshift\nexec \"$@\"\n");
        // These two succeed and print nothing, which keeps the real tools of the machine out of
        // the tests.
        tool("defaults", "exit 0\n");
        tool("ioreg", "exit 0\n");
        // The fake pmset reads the state file with cat, so the file has to exist before the first
        // query.
        sleepDisabled(false);
        Prefs::setBatteryGuard(preferences, false); // a setting to see whether the settings were forgotten
    }

    // Writes an executable shell script and points the tool table at it. A second call with the
    // same name replaces both the script and the entry.
    void tool(const std::string& name, const std::string& body) {
        const std::string path = dir / ("tools/" + name);
        fs::create_directories(dir / "tools");
        writeFile(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
        tools.paths[name] = path;
        // Reading follows the switch by default. Because of this the constructor must define
        // `pmset` before `pmset-read`; the other way round, this line would put the plain script
        // back in place of the one that refuses `-a`.
        if (name == "pmset") {
            tools.paths["pmset-read"] = path;
        }
    }
    // The newline matters: `sleepIsDisabled()` compares the whole file with "1\n", which is also
    // exactly what the fake pmset's `echo "$3"` writes.
    void sleepDisabled(bool on) { writeFile(dir / "state", on ? "1\n" : "0\n"); }
    bool sleepIsDisabled() { return readFile(dir / "state") == "1\n"; }
    // `lines` must end in a newline, as `rule()` makes sure, so several accounts' rules can be
    // joined with `+` and the result compared byte for byte after the uninstall.
    void installRule(const std::string& lines) {
        fs::create_directories(fs::path(setting.sudoers).parent_path());
        writeFile(setting.sudoers, header + lines);
        ::chmod(setting.sudoers.c_str(), 0440);
    }
    // Built from the tool table as it is now. Changing a path in `tools` afterwards gives a
    // different line from the one already written to the rule file.
    std::string rule(const std::string& user) { return ruleLine(user, tools) + "\n"; }
    // Only the file's presence counts; the tests never run this command.
    void installCommand() {
        fs::create_directories(fs::path(setting.command).parent_path());
        writeFile(setting.command, "#!/bin/sh\n");
    }
    // Has the real visudo parse the file in check mode, which changes nothing; status 0 means sudo
    // could read it.
    bool visudoAccepts(const std::string& file) {
        return owl::run("/usr/sbin/visudo", {"-cf", file}).status == 0;
    }

    // The runner is a parameter so that a test can swap the one that executes scripts for one with
    // a preset outcome. The data folder lies in the temp folder, which keeps the bundle out of the
    // real home trash. The result is true when the uninstall went through and false when it was
    // cancelled or stopped.
    bool uninstall(AdminRunner& admin) {
        LinuxBundleFiles files(bundle, dir / "data");
        Uninstaller uninstaller(alerts, pasteboard, admin, preferences, login, files, tools, setting);
        return uninstaller.run();
    }
    // Uses the fixture's ShellAdminRunner, so any script really runs. Tests that take this path
    // with root's steps in it check `requireRoot()` first.
    bool uninstall() { return uninstall(admin); }
    // Only answers the question. GTEST_SKIP returns from the function it stands in, so each test
    // has to skip in its own body.
    bool requireRoot() { return ::geteuid() == 0; }
    // Calling `back()` on an empty list is undefined, so an empty log gives an empty string and
    // the comparison simply fails.
    std::string lastLine() { return log.lines().empty() ? "" : log.lines().back(); }
    // Whatever uninstall removes is still there.
    void expectUntouched() {
        // Covers the bundle, the settings and the login item. The rule file and the command are
        // not checked here, because not every caller installs them; tests that do check them on
        // their own.
        EXPECT_TRUE(fs::exists(bundle));
        EXPECT_TRUE(fs::exists(setting.support + "/status.json"));
        EXPECT_TRUE(login.sets.empty());
        EXPECT_FALSE(Prefs::batteryGuard(preferences)); // still the value set, not the default
    }

    // Must stay the first member: members are initialised in the order they are declared, and the
    // paths below are built from it. In the same way `tools` needs `bundle` before it.
    TempDir dir;
    std::string bundle = dir / "Applications/Owlstay.app";
    // Filled by position, so the order has to follow the struct: account name, rule file, command,
    // settings folder, test mode, root's pmset helper, the user's own command and setup's link to
    // the app.
    UninstallSetting setting{"alice",
                             dir / "sudoers.d/owlstay",
                             dir / "bin/owlstay",
                             dir / "support",
                             false,
                             dir / "libexec/owlstay/pmset",
                             dir / "home/.local/bin/owlstay",
                             dir / "home/.local/lib/owlstay/Owlstay.app"};
    // Writes the helper and the holder beside it, so a test can tell whether the two go or stay
    // together.
    void installHelper() {
        fs::create_directories(dir / "libexec/owlstay");
        writeFile(*setting.pmsetHelper, "#!/bin/sh\n");
        writeFile(dir / "libexec/owlstay/owlstay-holder", "#!/bin/sh\n");
    }
    // Worked out once from the initial bundle path. A test that assigns `bundle` later does not
    // change these entries, and the constructor replaces the ones it fakes.
    ToolTable tools = linuxTools(bundle);
    test::FakeAlerts alerts;
    test::FakePasteboard pasteboard;
    test::ShellAdminRunner admin;
    test::FakePreferences preferences;
    test::FakeLoginSwitch login;
    test::LogRecorder log;
};

// The smallest plan: with no rule, command, helper or login item, nothing needs root, so no script
// reaches the runner and the alert has no sentence about a password.
TEST_F(UninstallerTest, NothingInstalledAsksNoPasswordAndRemovesSettingsAndApp) {
    ASSERT_TRUE(uninstall());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "Uninstall Owlstay?");
    EXPECT_EQ(alerts.shown[0].informative, "This is removed:\n- Owlstay’s settings\n- the app, to the Trash");
    EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"Uninstall", "Cancel"}));
    EXPECT_TRUE(admin.commands.empty());
    EXPECT_TRUE(login.sets.empty());
    EXPECT_FALSE(fs::exists(setting.support));
    EXPECT_EQ(preferences.removedDomains, std::vector<std::string>{"app.owlstay"});
    EXPECT_FALSE(fs::exists(bundle));
    // Finding the bundle's contents here shows that it was moved whole and not deleted.
    EXPECT_TRUE(fs::exists(dir / "data/Trash/files/Owlstay.app/Contents/Info.plist"));
    EXPECT_EQ(lastLine(), "uninstalled: settings, app");
}

// Both paths are in the user's home, so they are removed directly, without the administrator's
// script.
TEST_F(UninstallerTest, TheUsersCommandAndSetupsLinkToTheAppGoWithoutAPassword) {
    fs::create_directories(dir / "home/.local/bin");
    writeFile(setting.userCommand, "#!/bin/sh\n");
    fs::create_directories(dir / "home/.local/lib/owlstay");
    fs::create_directory_symlink(bundle, setting.bundleLink);
    ASSERT_TRUE(uninstall());
    EXPECT_TRUE(admin.commands.empty());
    EXPECT_FALSE(fs::exists(setting.userCommand));
    // Looks at the link itself. The bundle has been moved away by now, so a plain `exists` would
    // follow a leftover link to nothing and report it gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(setting.bundleLink)));
    EXPECT_FALSE(fs::exists(dir / "home/.local/lib/owlstay")) << "setup's folder goes with its link";
    // The parent folder is shared with other programs and has to survive, even though it is empty
    // here.
    EXPECT_TRUE(fs::exists(dir / "home/.local/lib"));
    EXPECT_EQ(lastLine(),
              "uninstalled: " + setting.userCommand + ", " + setting.bundleLink + ", settings, app");
}

TEST_F(UninstallerTest, APackagedCopyRemovesWhatItSetUpAndLeavesTheAppToThePackageManager) {
    // Only the path changes, and the test puts nothing there. `uninstall()` reads `bundle` when it
    // is called, so assigning it here is early enough.
    bundle = "/usr/lib/owlstay/Owlstay.app";
    ASSERT_TRUE(uninstall());
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown[0].informative, "This is removed:\n- Owlstay’s settings")
        << "no promise to trash it";
    EXPECT_FALSE(fs::exists(setting.support));
    // The second alert tells the user that the app itself is still there, which the first one
    // could only hint at by leaving it out.
    EXPECT_EQ(alerts.shown[1].message, Copy::uninstalledPackageTitle);
    EXPECT_EQ(alerts.shown[1].informative, Copy::uninstalledPackageMessage);
    EXPECT_FALSE(fs::exists(dir / "data/Trash/files"));
    EXPECT_EQ(lastLine(), "uninstalled: settings; the app stays, the package manager removes it");
}

TEST_F(UninstallerTest, RuleToolAndLoginItemGoWithOnePrompt) {
    if (!requireRoot()) {
        GTEST_SKIP() << "the script installs root-owned files";
    }
    // Alice's line is the only one, so taking it out leaves no rule and the whole file goes,
    // unlike the test with bob's line.
    installRule(rule("alice"));
    installCommand();
    installHelper();
    login.on = true;
    ASSERT_TRUE(uninstall());
    // The last line went, so the helper the rule named goes too, with its folder.
    EXPECT_FALSE(fs::exists(dir / "libexec/owlstay"));
    // The alert names the parts in the same order as the closing log line: rule, command, login
    // item, settings, app.
    EXPECT_EQ(alerts.shown[0].informative, "This is removed:\n- the password rule, " + setting.sudoers +
                                               "\n- the owlstay command, " + setting.command +
                                               "\n- Open at login\n- Owlstay’s settings\n- the app, to the "
                                               "Trash\n\nThe system asks for your password once.");
    // Everything that needs root is joined into one script; a second entry here would mean a
    // second password prompt.
    EXPECT_EQ(admin.commands.size(), 1u);
    EXPECT_FALSE(fs::exists(setting.sudoers));
    EXPECT_FALSE(fs::exists(setting.command));
    // The fake keeps every value it was asked to set, so this demands exactly one switch, to off.
    EXPECT_EQ(login.sets, std::vector<bool>{false});
    EXPECT_EQ(lastLine(), "uninstalled: " + setting.sudoers + " (the line for alice), " + setting.command +
                              ", login item, settings, app");
}

TEST_F(UninstallerTest, SleepDisabledByTheAppGoesBackInsideTheScriptThatRemovesTheRule) {
    if (!requireRoot()) {
        GTEST_SKIP() << "the script installs root-owned files";
    }
    // Bob's line comes first and must come through unchanged when alice's is cut out.
    installRule(rule("bob") + rule("alice"));
    installHelper();
    sleepDisabled(true);
    writeFile(dir / "rule-works", "");
    // The marker says that the app itself disabled sleep. Without it the uninstall leaves the
    // state alone, as SleepDisabledOutsideTheAppStaysDisabled shows.
    Prefs::setEnabledMarker(preferences, EnabledMarker{1000, "menu"});
    ASSERT_TRUE(uninstall());
    EXPECT_TRUE(
        alerts.shown[0].informative.starts_with("Lid sleep goes back to normal, then this is removed:\n"));
    EXPECT_FALSE(sleepIsDisabled());
    // Not before the prompt: a refused prompt would have left sleep back on a running app.
    EXPECT_FALSE(fs::exists(dir / "sudo-calls"));
    ASSERT_EQ(admin.commands.size(), 1u);
    // The switch comes first and `set -e` ends the script at the first failing step, so if sleep
    // cannot be turned back on, the rule has not been removed yet.
    EXPECT_TRUE(admin.commands[0].starts_with("set -e; " + tools.path("pmset") + " -a disablesleep 0; "))
        << admin.commands[0];
    // Another account's line keeps the file, which still passes the check.
    EXPECT_EQ(readFile(setting.sudoers), header + rule("bob"));
    EXPECT_TRUE(visudoAccepts(setting.sudoers));
    EXPECT_TRUE(fs::exists(*setting.pmsetHelper)) << "bob's rule still names it";
    EXPECT_TRUE(fs::exists(dir / "libexec/owlstay/owlstay-holder")) << "and its holder";
    EXPECT_EQ(lastLine(), "uninstalled: " + setting.sudoers + " (the line for alice), settings, app");
}

// No rule file, command or helper is installed, so switching sleep back is the only work that may
// need root. The order is sudo first, without a prompt, and the administrator's script only after
// that has failed.
TEST_F(UninstallerTest, WithoutAWorkingRuleTheScriptSwitchesSleepBack) {
    if (!requireRoot()) {
        GTEST_SKIP() << "the script runs the switch as root";
    }
    sleepDisabled(true);
    Prefs::setEnabledMarker(preferences, EnabledMarker{1000, "cli"});
    ASSERT_TRUE(uninstall());
    // The 1 and the message come from the fake sudo, which refuses because this test does not
    // create `rule-works`.
    EXPECT_TRUE(log.contains("uninstall: sudo -n pmset failed (1): a password is required"));
    ASSERT_EQ(admin.commands.size(), 1u);
    EXPECT_NE(admin.commands[0].find(tools.path("pmset") + " -a disablesleep 0"), std::string::npos);
    EXPECT_FALSE(sleepIsDisabled());
    // Only the switch needed the prompt, so the alert promised none.
    EXPECT_EQ(alerts.shown[0].informative.find("password"), std::string::npos);
}

// A command an older setup left in place needs the prompt, but no root's helper was ever installed:
// the script does not run a switch that is not there, and the session's own goes without a password.
TEST_F(UninstallerTest, WithoutRootsHelperTheScriptRunsNoSwitchAndTheOwnOneGoesBack) {
    installCommand();
    sleepDisabled(true);
    Prefs::setEnabledMarker(preferences, EnabledMarker{1000, "app"});
    tools.paths["pmset"] = dir / "libexec/owlstay/pmset"; // the root helper, never installed
    tool("pmset-own", "case \"$1\" in\n"
                      "-g) echo 'System-wide power settings:'; printf ' SleepDisabled\\t\\t%s\\n' \"$(cat '" +
                          dir / "state" + "')\";;\n-a) echo \"$3\" > '" + dir / "state" + "';;\nesac\n");
    // From here reading goes to the session's own script, while `pmset` names a file that does not
    // exist. Adding `pmset-own` changed neither entry, since `tool()` links only the name `pmset`
    // to reading.
    tools.paths["pmset-read"] = tools.path("pmset-own");
    tools.ownSwitch = true;
    test::FakeAdminRunner prompt;
    ASSERT_TRUE(uninstall(prompt));
    ASSERT_EQ(prompt.commands.size(), 1u);
    // With no switch in the script, the state checked next can only have been changed by the
    // session's own pmset.
    EXPECT_EQ(prompt.commands[0].find("disablesleep"), std::string::npos) << prompt.commands[0];
    EXPECT_FALSE(sleepIsDisabled());
}

// Sleep is disabled but no marker is set, so the state belongs to someone else: no switch, no sudo
// call and no prompt.
TEST_F(UninstallerTest, SleepDisabledOutsideTheAppStaysDisabled) {
    sleepDisabled(true);
    ASSERT_TRUE(uninstall());
    EXPECT_TRUE(alerts.shown[0].informative.starts_with("This is removed:\n"));
    EXPECT_TRUE(sleepIsDisabled());
    EXPECT_FALSE(fs::exists(dir / "sudo-calls"));
    EXPECT_TRUE(admin.commands.empty());
}

TEST_F(UninstallerTest, ARefusedAccountNameLeavesTheRuleFileAlone) {
    // In a rule file ALL is a reserved word that matches every account, so it can't be treated as
    // a user's name. The file exists and holds bob's line, which shows that the name is what keeps
    // the rule out of the plan.
    setting.loginName = "ALL";
    installRule(rule("bob"));
    test::FakeAdminRunner never;
    ASSERT_TRUE(uninstall(never));
    EXPECT_TRUE(never.commands.empty());
    EXPECT_EQ(alerts.shown[0].informative.find("password rule"), std::string::npos);
    EXPECT_EQ(readFile(setting.sudoers), header + rule("bob"));
    EXPECT_EQ(lastLine(), "uninstalled: settings, app");
}

TEST_F(UninstallerTest, CancellingChangesNothing) {
    installRule(rule("alice"));
    installCommand();
    login.on = true;
    Prefs::setEnabledMarker(preferences, EnabledMarker{1000, "menu"});
    sleepDisabled(true);
    // Sudo would succeed here, so sleep staying disabled below shows that no switch was tried, not
    // that one failed.
    writeFile(dir / "rule-works", "");

    // At the confirmation.
    test::FakeAdminRunner prompt;
    // Answers are button positions: 0 is Uninstall and 1 is Cancel. The -1 further down matches no
    // button and has to count as cancelling too.
    alerts.answers = {1};
    EXPECT_FALSE(uninstall(prompt));
    alerts.answers = {-1};
    EXPECT_FALSE(uninstall(prompt));
    EXPECT_TRUE(prompt.commands.empty());
    EXPECT_TRUE(sleepIsDisabled());
    expectUntouched();

    // At the password prompt: silent.
    prompt.outcome = AdminError{adminPromptCancelled, "User canceled."};
    // Emptied so that the count below covers this run alone: one alert, the confirmation, and none
    // for the cancelled prompt.
    alerts.shown.clear();
    log.clear();
    EXPECT_FALSE(uninstall(prompt));
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(lastLine(), "uninstall stopped (-128): User canceled.");
    EXPECT_TRUE(sleepIsDisabled()) << "sleep goes back only with the rest";
    expectUntouched();
    // These two are not part of `expectUntouched()`, so they are checked here.
    EXPECT_TRUE(fs::exists(setting.sudoers));
    EXPECT_TRUE(fs::exists(setting.command));
}

// An error code other than the cancel code brings a second alert with the script's own message.
// Settings, login item and bundle come after the script, so they are still there.
TEST_F(UninstallerTest, AFailingScriptIsShownAndStopsThere) {
    installCommand();
    test::FakeAdminRunner prompt;
    prompt.outcome = AdminError{1, "rm: cannot remove: Read-only file system"};
    EXPECT_FALSE(uninstall(prompt));
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown[1].message, "Couldn’t uninstall: rm: cannot remove: Read-only file system");
    EXPECT_EQ(lastLine(), "uninstall stopped (1): rm: cannot remove: Read-only file system");
    expectUntouched();
}

// Where no password prompt can open, the user runs the same script from a terminal: nothing changes
// until it has run to the end, and cancelling there changes nothing at all.
TEST_F(UninstallerTest, WithoutAPromptTheScriptRunsFromATerminalThenUninstallCarriesOn) {
    installCommand();
    sleepDisabled(true);
    Prefs::setEnabledMarker(preferences, EnabledMarker{1000, "cli"});
    test::FakeAdminRunner prompt;
    // This code, unlike a cancel or a failure, leads to the terminal route: the script is saved in
    // the settings folder and the user is shown a command that runs it.
    prompt.outcome = AdminError{adminPromptUnavailable, "Error creating textual authentication agent"};
    const std::string saved = setting.support + "/uninstall.sh";
    const std::string command = tools.path("sudo") + " sh " + saved;

    // Cancelled at the terminal's alert.
    alerts.answers = {0, 2};
    EXPECT_FALSE(uninstall(prompt));
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown[1].message, Copy::noPromptTitle);
    EXPECT_EQ(alerts.shown[1].buttons, (std::vector<std::string>{"Copy Command", "Continue", "Cancel"}));
    EXPECT_EQ(lastLine(), "uninstall stopped (-128): the terminal command was not run");
    // Cancelling takes the saved script away again, so it can't be run by mistake later.
    EXPECT_FALSE(fs::exists(saved));
    EXPECT_TRUE(sleepIsDisabled());
    EXPECT_TRUE(fs::exists(setting.command));
    expectUntouched();

    // Copied, Continue before it ran, then run and Continue.
    alerts.shown.clear();
    // Four alerts: Uninstall, Copy Command, Continue before the script has run, and Continue after
    // it. Copying and a premature Continue each bring the terminal alert back with a different
    // note.
    alerts.answers = {0, 0, 1, 1};
    alerts.onShow = [&](const Alert&) {
        // The alert being shown is already counted. The confirmation is number 1 and is passed
        // over; the checks run for 2, 3 and 4.
        if (alerts.shown.size() < 2) {
            return;
        }
        EXPECT_TRUE(sleepIsDisabled()) << "nothing changes before the command has run";
        EXPECT_TRUE(fs::exists(setting.command));
        // Plays the user in the terminal while the fourth alert is open, so the script has
        // finished when the last Continue is answered. The two checks above still see the state
        // from before it.
        if (alerts.shown.size() == 4) {
            EXPECT_EQ(owl::run("/bin/sh", {saved}).status, 0);
        }
    };
    ASSERT_TRUE(uninstall(prompt));
    ASSERT_EQ(alerts.shown.size(), 4u);
    EXPECT_TRUE(alerts.shown[1].informative.ends_with("\n\n" + command)) << alerts.shown[1].informative;
    EXPECT_EQ(pasteboard.texts, std::vector<std::string>{command});
    EXPECT_TRUE(alerts.shown[2].informative.ends_with(std::string(Copy::copiedCommand)));
    EXPECT_TRUE(alerts.shown[3].informative.starts_with(Copy::uninstallNotRunYet));
    EXPECT_FALSE(sleepIsDisabled());
    EXPECT_FALSE(fs::exists(setting.command));
    // The saved script lived in this folder and goes with it.
    EXPECT_FALSE(fs::exists(setting.support));
    EXPECT_EQ(lastLine(), "uninstalled: " + setting.command + ", settings, app");
}

// Test mode logs the script in place of running it and then ends with the same -128 as a cancelled
// prompt, so nothing after the prompt is carried out.
TEST_F(UninstallerTest, TestModeStopsAtThePrompt) {
    installCommand();
    setting.testMode = true;
    test::FakeAdminRunner prompt;
    EXPECT_FALSE(uninstall(prompt));
    EXPECT_TRUE(prompt.commands.empty());
    EXPECT_TRUE(log.lines().front().starts_with("test mode: would ask for the admin password to run: "));
    EXPECT_EQ(lastLine(), "uninstall stopped (-128): test mode");
    expectUntouched();
}

TEST_F(UninstallerTest, AnAppThatCannotBeTrashedDoesNotStopTheRest) {
    // The bundle is gone before the uninstall starts, so moving it fails. That is only logged: the
    // run still returns true and the settings are removed.
    fs::remove_all(bundle);
    ASSERT_TRUE(uninstall());
    EXPECT_TRUE(
        log.contains("uninstall: couldn't move the app to the Trash: “Owlstay.app” couldn’t be moved to "
                     "the Trash: No such file or directory."));
    EXPECT_FALSE(fs::exists(setting.support));
    EXPECT_EQ(lastLine(), "uninstalled: settings, app");
}

TEST(LoginName, IsTheAccountsShortName) {
    // `id -un` prints the name of the effective user, so under sudo the expected name is root and
    // not the account that logged in.
    EXPECT_EQ(loginName(), owl::run("/usr/bin/id", {"-un"}).output);
}

} // namespace
} // namespace owl
