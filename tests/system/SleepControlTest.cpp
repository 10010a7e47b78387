/*
 * Drives the sleep-control functions against small shell scripts in a temporary folder instead of
 * the real tools. A ToolTable points the tool names at the scripts; a script appends its call to
 * one shared file, prints prepared text and exits with a prepared status. A test can so compare
 * the answer, the exact commands and their order, while LogRecorder collects the log lines written
 * meanwhile.
 */
#include "system/SleepControl.h"
#include "base/Names.h"
#include "system/ToolTable.h"

#include "tests/support/LogRecorder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace owl {
namespace {

// Stand-ins for pmset, ioreg and sudo: each records its arguments in "calls", prints NAME.out and
// exits with NAME.status when those files exist.
class ScriptedTools {
public:
    // The script takes its folder and its own name from $0, so one text serves all three tools. It
    // looks for the .out and .status files at each call, which lets a test change a tool's answer
    // between two calls. The closing exit 0 is needed because the file test before it fails when
    // there is no .status file, and that failure would otherwise become the script's status.
    ScriptedTools() {
        for (const char* name : {"pmset", "ioreg", "sudo"}) {
            const std::string path = dir / name;
            test::writeFile(path, "#!/bin/sh\n"
                                  "d=$(dirname \"$0\"); n=$(basename \"$0\")\n"
                                  "printf '%s\\n' \"$n $*\" >> \"$d/calls\"\n"
                                  "[ -f \"$d/$n.out\" ] && cat \"$d/$n.out\"\n"
                                  "[ -f \"$d/$n.status\" ] && exit \"$(cat \"$d/$n.status\")\"\n"
                                  "exit 0\n");
            ::chmod(path.c_str(), 0755);
            tools.paths[name] = path;
        }
    }
    void prints(const std::string& name, const std::string& text) {
        test::writeFile(dir / (name + ".out"), text);
    }
    void exits(const std::string& name, int status) {
        test::writeFile(dir / (name + ".status"), std::to_string(status));
    }
    // Changes the table entry alone, to a path where nothing exists, so that launching the tool
    // fails. The script itself stays in the folder.
    void remove(const std::string& name) { tools.paths[name] = dir / "gone"; }
    // Nothing clears the file, so a later check sees the earlier calls of the same test too.
    // Before the first call the tests expect an empty string.
    std::string calls() const { return test::readFile(dir / "calls"); }
    std::string path(const std::string& name) const { return dir / name; }

    test::TempDir dir;
    ToolTable tools;
};

const std::string ioregArgs = "ioreg -r -k AppleClamshellState -d 4\n";

TEST(SleepControl, ReadSleepDisabledAsksIoregOnlyWhenPmsetDoesNotSay) {
    const std::string listing = "System-wide power settings:\n SleepDisabled\t\t";
    // An absent text means that the tool cannot be started, which is not the same as printing
    // nothing. When ioreg runs but does not list the key, the answer is off; when neither tool can
    // be started, it is unknown.
    const struct {
        std::optional<std::string> pmset;
        std::optional<std::string> ioreg;
        std::optional<bool> expected;
        bool asksIoreg;
    } cases[] = {
        {listing + "1\n", std::nullopt, true, false},
        {listing + "0\n", std::nullopt, false, false},
        {"System-wide power settings:\n", "| \"SleepDisabled\" = Yes\n", true, true},
        {"System-wide power settings:\n", "nothing here", false, true},
        {"", "  \"SleepDisabled\" = No", false, true},
        {std::nullopt, std::nullopt, std::nullopt, true},
    };
    for (const auto& c : cases) {
        ScriptedTools tools;
        c.pmset ? tools.prints("pmset", *c.pmset) : tools.remove("pmset");
        c.ioreg ? tools.prints("ioreg", *c.ioreg) : tools.remove("ioreg");
        tools.exits("pmset", 1); // the status is not consulted
        EXPECT_EQ(readSleepDisabled(tools.tools), c.expected) << c.pmset.value_or("(no pmset)");
        // A tool that cannot be started leaves no line, so the last row expects an empty record
        // although ioreg is tried as well.
        const std::string pmsetCall = c.pmset ? "pmset -g\n" : "";
        EXPECT_EQ(tools.calls(), pmsetCall + (c.asksIoreg && c.ioreg ? ioregArgs : ""));
    }
}

TEST(SleepControl, ReadLidParsesTheRegistryListing) {
    ScriptedTools tools;
    tools.prints("ioreg", "+-o IOPMrootDomain\n    | \"AppleClamshellState\" = Yes\n"
                          "    | \"AppleClamshellCausesSleep\" = No\n");
    // The two keys share a prefix and carry opposite values, so reading one in place of the other
    // would show.
    EXPECT_EQ(readLid(tools.tools), (Lid{true, false}));
    // One ioreg call yields both values, with the same arguments that readSleepDisabled() uses.
    EXPECT_EQ(tools.calls(), ioregArgs);

    tools.prints("ioreg", "");
    // An empty listing and an ioreg that cannot be started give the same nullopt, so a caller
    // cannot tell the two apart.
    EXPECT_EQ(readLid(tools.tools), std::nullopt);
    tools.remove("ioreg");
    EXPECT_EQ(readLid(tools.tools), std::nullopt);
}

TEST(SleepControl, PmsetWithSudoRunsTheRuleCommandAndLogsARefusal) {
    ScriptedTools tools;
    test::LogRecorder recorder;
    // ownSwitch keeps its default here, so sudo is asked straight away. The sudo script does not
    // run the command it is given, which is why pmset leaves no line of its own.
    EXPECT_EQ(pmsetWithSudo(tools.tools, true, "menu"), QuietSwitch::done);
    EXPECT_EQ(tools.calls(), "sudo -n " + tools.path("pmset") + " -a disablesleep 1\n");
    EXPECT_TRUE(recorder.lines().empty());

    tools.prints("sudo", "sudo: a password is required\n");
    tools.exits("sudo", 1);
    EXPECT_EQ(pmsetWithSudo(tools.tools, false, "quit"), QuietSwitch::needsPassword);
    tools.remove("sudo");
    // A sudo that cannot be started counts like one that refuses. The log tells them apart: it
    // shows -1 and the path with the system's description instead of sudo's own words.
    EXPECT_EQ(pmsetWithSudo(tools.tools, false, "launch"), QuietSwitch::needsPassword);
    EXPECT_EQ(recorder.lines(),
              (std::vector<std::string>{
                  "quit: sudo -n pmset failed (1): sudo: a password is required",
                  "launch: sudo -n pmset failed (-1): " + tools.dir / "gone" + ": No such file or directory",
              }));
}

TEST(SleepControl, WhereTheUserMaySwitchItselfSudoIsAskedOnlyWhenPmsetSaysSo) {
    using Q = QuietSwitch;
    // ownStatus is the exit status of the pmset-read script, which is tried first; sudoStatus is
    // what the sudo script returns if it is reached. Just one own status, pmsetNeedsRoot, leads on
    // to sudo. PMSET in the expected calls stands for a path that is known only once the temporary
    // folder exists.
    const struct {
        bool on;
        int ownStatus;
        int sudoStatus;
        QuietSwitch expected;
        std::string calls;
        std::vector<std::string> log;
    } cases[] = {
        {true, 0, 0, Q::done, "pmset-read -a disablesleep 1\n", {}},
        {true,
         Statuses::pmsetNeedsRoot,
         0,
         Q::done,
         "pmset-read -a disablesleep 1\nsudo -n PMSET -a disablesleep 1\n",
         {}},
        {true,
         Statuses::pmsetNeedsRoot,
         1,
         Q::needsPassword,
         "pmset-read -a disablesleep 1\nsudo -n PMSET -a disablesleep 1\n",
         {"menu: own said no", "menu: sudo -n pmset failed (1): own said no"}},
        // Any other failure is the switch's own, which sudo would not mend; the prompt may still take
        // root's holder on.
        {true,
         1,
         0,
         Q::needsPassword,
         "pmset-read -a disablesleep 1\n",
         {"menu: pmset failed (1): own said no"}},
        // An own holder that will not end: root's switch ends only root's, so nothing more is tried.
        {false, 1, 0, Q::failed, "pmset-read -a disablesleep 0\n", {"menu: pmset failed (1): own said no"}},
        // No login manager: nothing can hold the machine, and no password would change that.
        {true,
         4,
         0,
         Q::impossible,
         "pmset-read -a disablesleep 1\n",
         {"menu: pmset failed (4): own said no"}},
        {true,
         Statuses::pmsetNeedsRoot,
         4,
         Q::impossible,
         "pmset-read -a disablesleep 1\nsudo -n PMSET -a disablesleep 1\n",
         {"menu: own said no", "menu: sudo -n pmset failed (4): own said no"}},
    };
    for (const auto& c : cases) {
        ScriptedTools tools;
        // ScriptedTools makes no pmset-read, and without an entry of its own the table would fall
        // back to pmset. This script prints the same refusal in each case, also when it exits with
        // 0, so the log must depend on the status and not on the text.
        test::writeFile(tools.dir / "pmset-read",
                        "#!/bin/sh\nprintf '%s\\n' \"pmset-read $*\" >> \"$(dirname \"$0\")/calls\"\n"
                        "echo own said no\nexit " +
                            std::to_string(c.ownStatus) + "\n");
        ::chmod((tools.dir / "pmset-read").c_str(), 0755);
        tools.tools.paths["pmset-read"] = tools.dir / "pmset-read";
        tools.tools.ownSwitch = true;
        tools.prints("sudo", "own said no\n");
        tools.exits("sudo", c.sudoStatus);
        test::LogRecorder recorder;
        EXPECT_EQ(pmsetWithSudo(tools.tools, c.on, "menu"), c.expected) << c.ownStatus << " " << c.on;
        std::string calls = c.calls;
        // The sudo line names the pmset of this case's own folder. The 5 is the length of the word
        // PMSET; rows that never reach sudo do not contain it.
        if (const auto at = calls.find("PMSET"); at != std::string::npos) {
            calls.replace(at, 5, tools.path("pmset"));
        }
        EXPECT_EQ(tools.calls(), calls);
        // The refusal that sends the switch to sudo is logged only if sudo then fails too: the
        // second row ends in done with an empty log, while the third has both lines.
        EXPECT_EQ(recorder.lines(), c.log);
    }
}

TEST(SleepControl, SleepNowAndDisplayOffRunPmsetUnlessInTestMode) {
    ScriptedTools tools;
    test::LogRecorder recorder;
    // With true as the last argument no tool is started, and the log says what would have
    // happened. The record of calls must therefore still be empty.
    sleepNow(tools.tools, "timer", true);
    displayOff(tools.tools, true);
    EXPECT_EQ(tools.calls(), "");

    sleepNow(tools.tools, "sessions", false);
    displayOff(tools.tools, false);
    // The calls before this point succeeded; from here on pmset prints this text and exits with 2.
    tools.prints("pmset", "no display to turn off\n");
    tools.exits("pmset", 2);
    displayOff(tools.tools, false);
    sleepNow(tools.tools, "menu", false); // its failure is not looked at

    EXPECT_EQ(tools.calls(),
              "pmset sleepnow\npmset displaysleepnow\npmset displaysleepnow\npmset sleepnow\n");
    // The failed displayOff() logs the status and the tool's text in place of its usual line. The
    // last sleepNow() meets the same status 2 and still logs just its announcement.
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "timer: would sleep now (lid closed, OWL_DRY_SLEEP=1)",
                                    "lid closed: would turn the display off",
                                    "sessions: lid closed, sleeping now",
                                    "lid closed: display off",
                                    "lid closed: pmset displaysleepnow failed (2): no display to turn off",
                                    "menu: lid closed, sleeping now",
                                }));
}

} // namespace
} // namespace owl
