// The installer's script carried out for real by the pkexec runner, as root, against install places in
// a temp folder; the prompt is a stand-in that runs the command straight away (or is dismissed).
#include "install/Installer.h"
#include "install/Sudoers.h"
#include "linux/PkexecAdminRunner.h"
#include "tests/install/SetupFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogRecorder.h"
#include "ui/Copy.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace owl {
namespace {

using Outcome = Installer::Outcome;

// Runs the real script through the real runner, with the prompt and sudo's answers faked. The
// tests need root, because the script sets owners and modes that are then read back from disk.
class InstallerAsRoot : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running.
        if (::geteuid() != 0) {
            GTEST_SKIP() << "the script installs root-owned files";
        }
        // The tool table's pmset path is both where the helper is installed and what the rule
        // names, so it has to point into the temp folder before any script is built.
        world.tools.paths["pmset"] = world.dir / "libexec/owlstay/pmset";
        std::filesystem::create_directories(world.dir / "Owlstay.app/Contents/Helpers");
        test::writeFile(*world.paths.pmsetHelperSource, "#!/bin/sh\nexit 0\n");
        test::writeFile(world.dir / "Owlstay.app/Contents/Helpers/owlstay-holder", "#!/bin/sh\nexit 0\n");
        // exec replaces the shell with the command it was given, so the command's exit status
        // reaches the runner unchanged.
        prompt("exec \"$@\"");
    }
    // The stand-in for pkexec: body runs with the shell and its arguments.
    void prompt(const std::string& body) {
        test::writeFile(world.dir / "tools/pkexec", "#!/bin/sh\n" + body + "\n");
        ::chmod((world.dir / "tools/pkexec").c_str(), 0755);
    }
    // The final false turns test mode off; otherwise the installer would log the script instead of
    // running it.
    Outcome install(bool rule, bool tool) {
        PkexecAdminRunner admin(world.dir / "tools/pkexec", "/bin/sh");
        return Installer(admin, world.tools, *world.checks, "alice", false).install(rule, tool);
    }
    bool visudoAccepts(const std::string& file) {
        test::ChildProcess child(world.tools.path("visudo"), {"-cf", file}, {});
        return child.wait(std::chrono::seconds(30)) == 0;
    }
    // A failed stat marks the test as failed but doesn't stop it, and the zeroed struct is
    // returned.
    static struct stat statOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st;
    }

    test::SetupWorld world;
    test::LogRecorder log;
};

TEST_F(InstallerAsRoot, InstallsHelperRuleAndCommandThatTheChecksThenFindCurrent) {
    // Status 0 stands for sudo accepting the rule, so the outcome carries no note.
    world.sudoAnswers(0);
    EXPECT_EQ(install(true, true), Outcome::done());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"setup: installed " + world.paths.sudoers + " " +
                                                    world.paths.command});

    const std::string sudoers = test::readFile(world.paths.sudoers);
    EXPECT_NE(sudoers.find(ruleLine("alice", world.tools)), std::string::npos);
    EXPECT_NE(sudoers.find(world.dir / "libexec/owlstay/pmset -a disablesleep 1"), std::string::npos)
        << "the rule names the installed helper";
    EXPECT_TRUE(visudoAccepts(world.paths.sudoers));
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(statOf(world.paths.sudoers).st_mode & 07777, 0440u);

    const struct stat helper = statOf(world.dir / "libexec/owlstay/pmset");
    EXPECT_EQ(helper.st_mode & 07777, 0755u);
    EXPECT_EQ(helper.st_uid, 0u);
    EXPECT_EQ(statOf(world.paths.command).st_mode & 07777, 0755u);
    EXPECT_EQ(test::readFile(world.paths.command), test::commandText);

    // The checks now look at what the script really left on disk, which ties the installer's idea
    // of done to theirs.
    EXPECT_FALSE(world.checks->toolNeedsUpdate());
    EXPECT_EQ(world.checks->setupMode(), SetupMode::finish);
    EXPECT_TRUE(world.checks->setupComplete());
}

TEST_F(InstallerAsRoot, ABrokenRuleFileStopsSetupAndStaysAsItWas) {
    std::filesystem::create_directories(world.dir / "sudoers.d");
    // The parenthesis after ALL= is never closed, so visudo rejects the file even though the rule
    // being added is well formed.
    const std::string broken = "bob ALL=(root NOPASSWD: /bin/true\n";
    test::writeFile(world.paths.sudoers, broken);
    // The script exits with 3 when the rule check fails, and the installer turns that status into
    // this message.
    EXPECT_EQ(install(true, true), Outcome::failed(std::string(Copy::ruleFailedCheck)));
    EXPECT_EQ(test::readFile(world.paths.sudoers), broken);
    EXPECT_FALSE(std::filesystem::exists(world.paths.command)) << "the script stopped before the command";
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("setup failed (3): ")) << log.lines()[0];
}

TEST_F(InstallerAsRoot, DismissedPromptChangesNothing) {
    // 126 is the status pkexec gives when the user dismisses the prompt. It must come out as
    // cancelled, not failed, and the text on stderr stays out of the log.
    prompt("echo 'Request dismissed' >&2; exit 126");
    EXPECT_EQ(install(true, true), Outcome::cancelled());
    EXPECT_FALSE(std::filesystem::exists(world.paths.sudoers));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"setup: password prompt cancelled"});
}

} // namespace
} // namespace owl
