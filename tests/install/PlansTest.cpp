/*
 * Compares the shell text that sets up and removes the password-free rule, the command-line tool
 * and the Linux helpers, without running any of it. The tool table passed in decides the paths and
 * the group, so the same builder gives macOS or Linux text. sudoersLines makes the steps for the
 * rule file, and installScript and uninstallScript join those with their own steps behind "set
 * -e", so that a failed step ends the script. Account names are checked by isRuleUser, and
 * setupModeFor turns four facts about the machine into the mode that setup shows.
 */
#include "install/Plans.h"
#include "base/ShellQuote.h"
#include "install/Scripts.h"
#include "install/Sudoers.h"
#include "system/ToolTable.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

TEST(ShellQuote, WrapsAndEscapesSingleQuotes) {
    EXPECT_EQ(shellQuote("plain text"), "'plain text'");
    // A single quote cannot be escaped inside single quotes, so the text is closed, an escaped
    // quote added and the text reopened: it's becomes 'it'\''s'.
    EXPECT_EQ(shellQuote("it's"), "'it'\\''s'");
    EXPECT_EQ(shellQuote(""), "''");
    // Inside single quotes the shell expands nothing, so the command substitution and the double
    // quotes pass through as plain characters.
    EXPECT_EQ(shellQuote("$(rm -rf ~) \"x\""), "'$(rm -rf ~) \"x\"'");
}

TEST(IsRuleUser, AcceptsPlainAccountNames) {
    // "Alice" and "aLL" pass because they contain a lowercase letter; a name is refused for its
    // capitals when it has no lowercase letter at all.
    for (const char* name : {"alice", "a.b", "_x", "-dash", "1abc", "123", "Alice", "x-y_z.9", "aLL"}) {
        EXPECT_TRUE(isRuleUser(name)) << name;
    }
}

TEST(IsRuleUser, RefusesNamesThatCannotGoInARule) {
    // In a sudoers file a name of capitals, digits and underscores reads as an alias, and ALL
    // matches everyone, so "ADMINS" and "A_1" are refused too. The others hold whitespace,
    // separators, quotes, a backslash or non-ASCII bytes, which could change how the rule line is
    // read.
    for (const char* name : {"", "ALL", "two words", "jos\xc3\xa9", "me@host", "dom\\user", "a:b", "a,b",
                             "tab\there", "new\nline", "a'b", "ADMINS", "A_1"}) {
        EXPECT_FALSE(isRuleUser(name)) << name;
    }
}

TEST(SudoersHeader, NamesTheProductAndTheFixedRuleFile) {
    EXPECT_EQ(sudoersHeader()[0],
              "# Owlstay: lets each account below switch lid sleep without typing a password.");
    EXPECT_EQ(
        sudoersHeader()[1],
        "# It allows these two exact commands and nothing else. Remove: sudo rm /etc/sudoers.d/owlstay");
}

// The header lines and the rule appear here as the script carries them, already wrapped in single
// quotes as printf arguments.
const std::string H1 = "'# Owlstay: lets each account below switch lid sleep without typing a password.'";
const std::string H2 =
    "'# It allows these two exact commands and nothing else. Remove: sudo rm /etc/sudoers.d/owlstay'";
const std::string macRule =
    "'alice ALL=(root) NOPASSWD: /usr/bin/pmset -a disablesleep 0, /usr/bin/pmset -a disablesleep 1'";

TEST(SudoersLines, AddingWritesTheSevenCommands) {
    const auto lines = sudoersLines("alice", true, "/etc/sudoers.d/owlstay", true, macOSTools());
    // The kept step drops comments, blank lines and the user's own line. With rules for alice and
    // bob in the file, adding alice keeps bob's line and writes hers once, so a repeated setup
    // adds no duplicates. A missing file gives an empty result and no error. visudo checks the
    // temp file before it is installed, and exit 3 marks a refused one, so a broken rule does not
    // replace the current file.
    const std::vector<std::string> expected{
        "tmp=$(/usr/bin/mktemp /tmp/owlstay.XXXXXX)",
        "trap '/bin/rm -f \"$tmp\"' EXIT",
        "kept=$([ ! -f '/etc/sudoers.d/owlstay' ] || /usr/bin/awk -v u='alice' '!/^[[:space:]]*(#|$)/ && $1 "
        "!= "
        "u' '/etc/sudoers.d/owlstay')",
        "/usr/bin/printf '%s\\n' " + H1 + " " + H2 + " ${kept:+\"$kept\"} " + macRule + " > \"$tmp\"",
        "/usr/sbin/visudo -cf \"$tmp\" >/dev/null || exit 3",
        "/bin/mkdir -p '/etc/sudoers.d'",
        "/usr/bin/install -m 0440 -o root -g wheel \"$tmp\" '/etc/sudoers.d/owlstay'",
    };
    EXPECT_EQ(lines, expected);
}

TEST(SudoersLines, RemovingRewritesOnlyWhenOtherLinesStay) {
    // With ownership switched off, install gets no owner or group. The first three steps are those
    // of adding; the fourth rewrites the file if other accounts' lines remain and deletes it
    // otherwise, so no file with just a header is left behind.
    const auto lines = sudoersLines("alice", false, "/x/rules", false, macOSTools());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3],
              "if [ -n \"$kept\" ]; then /usr/bin/printf '%s\\n' " + H1 + " " + H2 +
                  " ${kept:+\"$kept\"} > \"$tmp\"; /usr/sbin/visudo -cf \"$tmp\" >/dev/null || exit 3; "
                  "/bin/mkdir -p '/x'; /usr/bin/install -m 0440 \"$tmp\" '/x/rules'; else /bin/rm -f "
                  "'/x/rules'; fi");
}

TEST(SudoersLines, LinuxRuleNamesTheRootOwnedHelperAndGroup) {
    const auto lines =
        sudoersLines("bob", true, "/etc/sudoers.d/owlstay", true, linuxTools("/opt/Owlstay.app"));
    // The rule names the installed helper under /usr/local/libexec and not the one in the bundle,
    // as sudo matches the command by its path.
    EXPECT_NE(lines[3].find("'bob ALL=(root) NOPASSWD: /usr/local/libexec/owlstay/pmset -a disablesleep 0, "
                            "/usr/local/libexec/owlstay/pmset -a disablesleep 1'"),
              std::string::npos);
    EXPECT_EQ(lines[6], "/usr/bin/install -m 0440 -o root -g root \"$tmp\" '/etc/sudoers.d/owlstay'");
}

TEST(InstallScript, NothingToDoGivesNoScript) {
    // An empty plan gives no value, and not a bare "set -e", so a caller can tell that there is
    // nothing to run.
    EXPECT_FALSE(installScript(InstallPlan{}, macOSTools()));
    EXPECT_FALSE(uninstallScript(UninstallPlan{}, macOSTools()));
}

TEST(InstallScript, ToolOnly) {
    InstallPlan plan;
    // The space and the apostrophe check that the source path is quoted before it goes into the
    // script.
    plan.cliSource = "/Apps/My Owl's.app/Contents/Resources/owlstay";
    EXPECT_EQ(installScript(plan, macOSTools()),
              "set -e; /bin/mkdir -p '/usr/local/bin'; /usr/bin/install -m 0755 -o root -g wheel "
              "'/Apps/My Owl'\\''s.app/Contents/Resources/owlstay' '/usr/local/bin/owlstay'");
}

TEST(InstallScript, RuleThenTool) {
    InstallPlan plan;
    plan.ruleUser = "alice";
    plan.cliSource = "/src/owlstay";
    // The rule steps come from the builder tested above, so this test covers how they are joined
    // and that the tool follows the rule.
    const auto rule = sudoersLines("alice", true, plan.sudoersFile, true, macOSTools());
    std::string expected = "set -e";
    for (const auto& line : rule) {
        expected += "; " + line;
    }
    expected += "; /bin/mkdir -p '/usr/local/bin'; /usr/bin/install -m 0755 -o root -g wheel '/src/owlstay' "
                "'/usr/local/bin/owlstay'";
    EXPECT_EQ(installScript(plan, macOSTools()), expected);
}

TEST(InstallScript, LinuxInstallsTheHelperRootOwnedBeforeTheRule) {
    InstallPlan plan;
    plan.ruleUser = "alice";
    plan.pmsetHelperSource = "/b/Owlstay.app/Contents/Helpers/pmset";
    const auto script = installScript(plan, linuxTools("/b/Owlstay.app"));
    ASSERT_TRUE(script);
    // The helpers are put in place, owned by root, before the rule steps begin at "tmp=$(", so the
    // rule does not name a program that is not there yet. The plan gives just the pmset path, yet
    // owlstay-holder is installed beside it.
    EXPECT_TRUE(script->starts_with(
        "set -e; umask 022; /usr/bin/install -d -m 0755 -o root -g root "
        "'/usr/local/libexec/owlstay'; /usr/bin/install -m 0755 -o root -g root "
        "'/b/Owlstay.app/Contents/Helpers/pmset' '/usr/local/libexec/owlstay/pmset'; "
        "/usr/bin/install -m 0755 -o root -g root '/b/Owlstay.app/Contents/Helpers/owlstay-holder' "
        "'/usr/local/libexec/owlstay/owlstay-holder'; tmp=$("))
        << *script;
}

TEST(UninstallScript, TurnOffOnly) {
    UninstallPlan plan;
    plan.turnOff = true;
    EXPECT_EQ(uninstallScript(plan, macOSTools()), "set -e; /usr/bin/pmset -a disablesleep 0");
}

TEST(UninstallScript, EverythingInOrder) {
    UninstallPlan plan;
    plan.turnOff = true;
    plan.ruleUser = "alice";
    plan.files = {"/usr/local/bin/owlstay", "/a b/c'd"};
    const auto script = uninstallScript(plan, macOSTools());
    ASSERT_TRUE(script);
    // Lid sleep is switched back first, then the rule is removed and the files go last. The ";
    // fi;" checked below is the end of the rule's removal block.
    EXPECT_TRUE(script->starts_with("set -e; /usr/bin/pmset -a disablesleep 0; tmp=$(")) << *script;
    EXPECT_TRUE(script->ends_with("; fi; /bin/rm -f '/usr/local/bin/owlstay' '/a b/c'\\''d'")) << *script;
}

TEST(SetupModeFor, FollowsTheTable) {
    using M = SetupMode;
    // Columns are a working rule, the session's own switch, a command present, and a command that
    // differs. With neither rule nor own switch the mode is finish, whatever the command.
    // Otherwise a differing command wins. After that the rule decides before the own switch: with
    // both and no command the mode is installCommand, not finishOwn.
    const struct {
        bool rule, own, present, differs;
        SetupMode expected;
    } cases[] = {
        {false, false, true, true, M::finish},
        {false, false, false, false, M::finish},
        {true, false, true, true, M::updateCommand},
        {true, false, false, true, M::updateCommand},
        {true, false, true, false, M::finish},
        {true, false, false, false, M::installCommand},
        // The session's own switch needs no rule: setup asks for no password unless SSH is wanted.
        {false, true, false, false, M::finishOwn},
        {false, true, true, false, M::finishOwn},
        {false, true, true, true, M::updateCommand},
        {true, true, false, false, M::installCommand},
        {true, true, true, false, M::finish},
    };
    for (const auto& c : cases) {
        // A failure prints the four flags in column order, so 1001 means rule and differs.
        EXPECT_EQ(setupModeFor(c.rule, c.own, c.present, c.differs), c.expected)
            << c.rule << c.own << c.present << c.differs;
    }
}

} // namespace
} // namespace owl
