/*
 * Runs real shell scripts through the before-sleep hook and compares the log lines it produces.
 * The fixture writes a script into one temporary folder, passes a second one as the home folder,
 * and records the log. The tests cover when a script is started, what it is given, how its output
 * is shortened, and what happens when it or a child outlives its time.
 */
#include "system/BeforeSleep.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

namespace owl {
namespace {

using Lines = std::vector<std::string>;

class BeforeSleepTest : public ::testing::Test {
protected:
    void script(const std::string& body, mode_t mode = 0755) {
        test::writeFile(path, body);
        ::chmod(path.c_str(), mode);
    }
    // Runs the hook with a battery of 37 % and an open lid.
    Lines run(double limit = 60) {
        BeforeSleep::run("battery", 37, false, limit, path, home.path());
        return recorder.lines();
    }
    std::string running() const { return "before-sleep: running " + path + " (reason battery)"; }
    // Ends a process the script left behind, by the pid it wrote into a file.
    void killLeftover(const std::string& pidFile) {
        // An empty text means the script never got as far as writing its pid, and std::stoi would
        // throw on it.
        const std::string pid = test::readFile(pidFile);
        if (!pid.empty()) {
            ::kill(std::stoi(pid), SIGKILL);
        }
    }

    test::TempDir dir;
    test::TempDir home;
    // Built from dir, so it must stay declared after it: members are initialised in order of
    // declaration.
    std::string path = dir / "before-sleep";
    test::LogRecorder recorder;
};

TEST_F(BeforeSleepTest, NothingRunsWithoutAnExecutableFile) {
    // A script that did run would create this file, so its absence at the end proves more than the
    // empty log.
    const std::string marker = dir / "ran";
    EXPECT_EQ(run(), Lines{}); // absent

    script("#!/bin/sh\ntouch '" + marker + "'\n", 0644);
    EXPECT_EQ(run(), Lines{}); // not executable

    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_EQ(run(), Lines{}); // a folder

    std::filesystem::remove(path);
    std::filesystem::create_symlink(dir / "nowhere", path);
    EXPECT_EQ(run(), Lines{}); // a dangling link
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(BeforeSleepTest, LogsOutputLinesKeepingInnerEmptyOnesThenTheStatus) {
    script("#!/bin/sh\nprintf 'a\\n\\nb\\n\\n\\n'\n");
    // The two empty lines after b are dropped, while the one between a and b stays.
    EXPECT_EQ(run(), (Lines{running(), "before-sleep: a", "before-sleep: ", "before-sleep: b",
                            "before-sleep: exit 0 after 0 s"}));
}

TEST_F(BeforeSleepTest, LogsTwentyLinesAndCountsTheRest) {
    // The script prints 26 lines: one with a byte that is not valid UTF-8, 24 from the loop and
    // one on stderr. Twenty are logged and 26 - 20 = 6 are counted, so stderr counts as output
    // too.
    script("#!/bin/sh\nprintf 'x\\377\\n'\nfor i in $(seq 2 25); do echo \"line $i\"; done\necho oops "
           ">&2\nexit 3\n");
    const Lines lines = run();
    // The running line is at index 0, the output at 1 to 20, the count at 21 and the status at 22.
    ASSERT_EQ(lines.size(), 1u + 20u + 2u);
    EXPECT_EQ(lines[1], "before-sleep: x\uFFFD");
    EXPECT_EQ(lines[20], "before-sleep: line 20");
    EXPECT_EQ(lines[21], "before-sleep: … 6 more lines");
    EXPECT_EQ(lines[22], "before-sleep: exit 3 after 0 s");
}

TEST_F(BeforeSleepTest, GivesTheScriptItsVariablesAndTheHomeFolder) {
    // ${OWL_BATTERY-unset} prints "unset" only for a missing variable, so the empty field below
    // shows that an unknown battery is passed as an empty value. $# shows that there are no
    // arguments.
    script("#!/bin/sh\necho \"$OWL_REASON|${OWL_BATTERY-unset}|$OWL_LID|$(pwd)|$#\"\n");
    ::setenv("OWL_REASON", "stale", 1);
    BeforeSleep::run("sessions", std::nullopt, true, 60, path, home.path());
    BeforeSleep::run("timer", 5, false, 60, path, home.path());
    ::unsetenv("OWL_REASON");
    const Lines lines = recorder.lines();
    // Each run logs three lines, so the second script's output is at index 4.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "before-sleep: running " + path + " (reason sessions)");
    EXPECT_EQ(lines[1], "before-sleep: sessions||closed|" + home.path() + "|0");
    EXPECT_EQ(lines[4], "before-sleep: timer|5|open|" + home.path() + "|0");
}

TEST_F(BeforeSleepTest, ReportsAScriptKilledByASignal) {
    script("#!/bin/sh\necho going\nkill -9 $$\n");
    EXPECT_EQ(run(), (Lines{running(), "before-sleep: going", "before-sleep: killed by signal 9 after 0 s"}));
}

TEST_F(BeforeSleepTest, ALaunchFailureLogsOnlyTheCouldntRunLine) {
    // The script itself exists and is executable, but its interpreter does not, so the launch
    // fails. The running line must therefore not be logged before the launch has succeeded.
    script("#!" + dir / "no-interpreter" + "\n");
    EXPECT_EQ(run(), (Lines{"before-sleep: couldn't run " + path + ": No such file or directory"}));
}

TEST_F(BeforeSleepTest, ReadsALargeOutputWithoutBlocking) {
    // This is far more than a pipe holds, so the script can finish only if its output is drained
    // while it runs.
    script("#!/bin/sh\nhead -c 3000000 /dev/zero | tr '\\0' x\necho\nseq 1 100000\n");
    const Lines lines = run();
    ASSERT_EQ(lines.size(), 1u + 20u + 2u);
    EXPECT_EQ(lines[1].substr(0, 20), "before-sleep: xxxxxx");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 4), "x…"); // a very long line is cut
    EXPECT_EQ(lines[2], "before-sleep: 1");
    // One long line and 100000 numbers make 100001 lines, less the 20 logged.
    EXPECT_EQ(lines[21], "before-sleep: … 99981 more lines");
    EXPECT_EQ(lines[22], "before-sleep: exit 0 after 0 s");
}

TEST_F(BeforeSleepTest, AScriptPastTheLimitGetsSigterm) {
    // exec puts sleep in the shell's place under the same pid, so the signal ends the last process
    // holding the pipe and the output can be read.
    script("#!/bin/sh\necho started\nexec sleep 120\n");
    EXPECT_EQ(run(1), (Lines{running(), "before-sleep: started",
                             "before-sleep: still running, sent SIGTERM after 1 s"}));
}

TEST_F(BeforeSleepTest, AScriptThatIgnoresSigtermIsLeftRunningAfterTheGraceAndOutputWaits) {
    const std::string pidFile = dir / "pid";
    // An ignored signal stays ignored across exec, so sleep also survives SIGTERM, and it keeps
    // the pid written here.
    script("#!/bin/sh\necho $$ > '" + pidFile + "'\ntrap '' TERM\necho started\nexec sleep 120\n");
    const Lines lines = run(1);
    killLeftover(pidFile);
    // The script still holds the pipe, so its output is not read.
    EXPECT_EQ(lines, (Lines{running(), "before-sleep: still running, sent SIGTERM after 5 s"}));
}

TEST_F(BeforeSleepTest, ABackgroundProcessHoldingThePipeCostsItsOutputNotTheStatus) {
    const std::string pidFile = dir / "pid";
    // The background sleep inherits the script's output, so the pipe stays open after the script
    // has exited.
    script("#!/bin/sh\necho hi\nsleep 120 &\necho $! > '" + pidFile + "'\nexit 4\n");
    const Lines lines = run();
    killLeftover(pidFile);
    // The script ends at once, so the 2 s are spent waiting for output that never reaches its end.
    // The status is still reported, but "hi" is lost.
    EXPECT_EQ(lines, (Lines{running(), "before-sleep: exit 4 after 2 s"}));
}

} // namespace
} // namespace owl
