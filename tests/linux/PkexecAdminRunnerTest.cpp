#include "linux/PkexecAdminRunner.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace owl {
namespace {

// A pkexec stand-in: body gets the arguments pkexec would ("/bin/sh" "-c" COMMAND).
std::string fakePkexec(const test::TempDir& dir, const std::string& body) {
    const std::string path = dir / "pkexec";
    test::writeFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(PkexecAdminRunner, RunsTheCommandThroughShAndReportsItsFailure) {
    test::TempDir dir;
    PkexecAdminRunner admin(fakePkexec(dir, "exec \"$@\"\n"), "/bin/sh");

    EXPECT_EQ(admin.run("echo ok > '" + dir / "ran" + "'"), std::nullopt);
    EXPECT_EQ(test::readFile(dir / "ran"), "ok\n");
    // The message is the error output alone, as the prompt's own runner reports it.
    EXPECT_EQ(admin.run("echo progress; echo 'visudo: parse error' >&2; exit 3"),
              (AdminError{3, "visudo: parse error"}));
    EXPECT_EQ(admin.run("kill -9 $$"), (AdminError{128 + 9, ""}));
}

TEST(PkexecAdminRunner, ADismissedPromptIsACancel) {
    test::TempDir dir;
    PkexecAdminRunner quiet(fakePkexec(dir, "exit 126\n"), "/bin/sh");
    EXPECT_EQ(quiet.run("true"), (AdminError{-128, "User canceled."}));

    PkexecAdminRunner talking(fakePkexec(dir, "echo 'Request dismissed' >&2; exit 126\n"), "/bin/sh");
    EXPECT_EQ(talking.run("true"), (AdminError{-128, "Request dismissed"}));
}

TEST(PkexecAdminRunner, FailsHonestlyWithoutPkexecOrItsAgent) {
    test::TempDir dir;
    PkexecAdminRunner missing(dir / "pkexec", "/bin/sh");
    EXPECT_EQ(missing.run("true"),
              (AdminError{adminPromptUnavailable, dir / "pkexec" + ": No such file or directory"}));

    // pkexec's words when it cannot ask are told apart from a refusal, which stays one.
    const struct {
        std::string says;
        int number;
    } cases[] = {
        {"Error creating textual authentication agent: Error opening current controlling terminal for the "
         "process (`/dev/tty'): No such device or address",
         adminPromptUnavailable},
        {"Error getting authority: Error initializing authority: Could not connect: No such file or "
         "directory",
         adminPromptUnavailable},
        {"Error executing command as another user: Not authorized", 127},
    };
    for (const auto& c : cases) {
        test::writeFile(dir / "says", c.says + "\n");
        PkexecAdminRunner says(fakePkexec(dir, "cat '" + dir / "says" + "' >&2; exit 127\n"), "/bin/sh");
        EXPECT_EQ(says.run("true"), (AdminError{c.number, c.says}));
    }

    // The real pkexec: without a polkit agent (as here) it cannot ask; with one the prompt shows.
    if (::access("/usr/bin/pkexec", X_OK) == 0 && std::getenv("DISPLAY") == nullptr) {
        const auto error = PkexecAdminRunner("/usr/bin/pkexec", "/bin/sh").run("true");
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->number, adminPromptUnavailable) << error->message;
        EXPECT_FALSE(error->message.empty());
    }
}

} // namespace
} // namespace owl
