/*
 * Checks run() and the parts below it, startChild(), readToEnd() and waitForChild(), against real
 * child processes. The run() tests compare an exit status and the captured text, or the
 * description given when a path cannot be started. Where a test starts the child itself, it reads
 * the output to its end and then waits, since a child blocked on a full pipe would never exit.
 */
#include "system/Run.h"
#include "system/Child.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace owl {
namespace {

RunResult sh(const std::string& script) {
    return run("/bin/sh", {"-c", script});
}

TEST(Run, ReturnsTheExitStatusAndTrimmedCombinedOutput) {
    // In the third script both ends are trimmed while the space after out and the two newlines
    // before err stay. A byte that is not UTF-8 comes back as U+FFFD, and a child ended by signal
    // 9 reports 128 + 9 = 137.
    const struct {
        std::string script;
        int status;
        std::string output;
    } cases[] = {
        {"true", 0, ""},
        {"exit 3", 3, ""},
        {"printf '  out \\n\\n'; echo err >&2; exit 1", 1, "out \n\nerr"},
        {"printf '\\tSleepDisabled\\t\\t1 \\r\\n'", 0, "SleepDisabled\t\t1"},
        {"printf 'bad \\377 byte'", 0, "bad \uFFFD byte"},
        {"kill -9 $$", 128 + 9, ""},
    };
    for (const auto& c : cases) {
        const RunResult result = sh(c.script);
        EXPECT_EQ(result.status, c.status) << c.script;
        EXPECT_EQ(result.output, c.output) << c.script;
    }
}

TEST(Run, PassesArgumentsUnchangedWithoutAShell) {
    // The shell takes sh as $0 and the rest as $@. printf puts a bar after each argument, so one
    // that was split, expanded or dropped would show; the empty last one gives the double bar.
    const RunResult result = run("/bin/sh", {"-c", "printf '%s|' \"$@\"", "sh", "a b", "$HOME", "'q'", ""});
    EXPECT_EQ(result.output, "a b|$HOME|'q'||");
}

TEST(Run, ReadsOutputLargerThanThePipeHolds) {
    // 2 MiB on standard output and 64 KiB more on standard error, before the child exits.
    const RunResult result =
        sh("head -c 2097152 /dev/zero | tr '\\0' x; head -c 65536 /dev/zero | tr '\\0' y >&2");
    EXPECT_EQ(result.status, 0);
    ASSERT_EQ(result.output.size(), 2097152u + 65536u);
    // The first y comes right after the last x, so the two streams keep the order in which the
    // child wrote them.
    EXPECT_EQ(result.output.find('y'), 2097152u);
}

TEST(Run, ALaunchFailureGivesMinusOneAndTheSystemsDescription) {
    test::TempDir dir;
    test::writeFile(dir / "not-executable", "#!/bin/sh\n");
    const struct {
        std::string path;
        std::string description;
    } cases[] = {
        {dir / "missing", "No such file or directory"},
        {dir / "not-executable", "Permission denied"},
        {dir.path(), "Permission denied"},
        {"", "No such file or directory"},
    };
    for (const auto& c : cases) {
        const RunResult result = run(c.path, {});
        // An exit status lies between 0 and 255, so -1 cannot be mistaken for one that the program
        // itself returned.
        EXPECT_EQ(result.status, -1) << c.path;
        EXPECT_EQ(result.output, c.path + ": " + c.description);
    }
}

TEST(Run, ThePipeIsClosedOnExecSoOtherChildrenCannotHoldItOpen) {
    const StartedChild child = startChild({.path = "/bin/true"});
    ASSERT_TRUE(child.started());
    // With this flag exec drops the descriptor, so a program started later does not inherit a copy
    // of it.
    EXPECT_NE(::fcntl(child.output, F_GETFD) & FD_CLOEXEC, 0);
    readToEnd(child.output);
    EXPECT_EQ(waitForChild(child.pid), 0);
}

TEST(Run, StartChildSetsEnvironmentAndFolderAndCanKeepOnlyTheErrorStream) {
    test::TempDir dir;
    const StartedChild child = startChild({.path = "/bin/sh",
                                           .arguments = {"-c", "echo out; echo \"$A|$PWD\" >&2"},
                                           .environment = std::vector<std::string>{"A=1"},
                                           .workingDirectory = dir.path(),
                                           .capture = Capture::errorOnly});
    ASSERT_TRUE(child.started());
    // readToEnd() leaves the final newline that run() would trim, and the line out is missing
    // because standard output is not captured here.
    EXPECT_EQ(readToEnd(child.output), "1|" + dir.path() + "\n");
    EXPECT_EQ(waitForChild(child.pid), 0);
}

} // namespace
} // namespace owl
