// Runs the generated administrator scripts for real, as root, against a rule file and install places
// inside a temp folder, and reads the results back with the real visudo.
#include "install/Scripts.h"
#include "install/Sudoers.h"
#include "system/ToolTable.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace owl {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// The rule file's two comment lines; their wording is pinned by the plan tests.
const std::string header = sudoersHeader()[0] + "\n" + sudoersHeader()[1] + "\n";

class AdminScripts : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "the scripts install root-owned files";
        }
        // The helper destination is the tool table's pmset path: point it into the temp folder.
        tools.paths["pmset"] = dir / "libexec/owl stay/pmset";
    }

    // Runs script under a permissive umask, as a prompt might pass on; the exit status.
    int runScript(const std::string& script) {
        test::ChildProcess child("/bin/sh", {"-c", "umask 000; " + script}, {});
        return child.wait(std::chrono::seconds(30)).value_or(-1000);
    }

    std::string rule(const std::string& user) { return ruleLine(user, tools) + "\n"; }

    bool visudoAccepts(const std::string& file) {
        test::ChildProcess child(tools.path("visudo"), {"-cf", file}, {});
        return child.wait(std::chrono::seconds(30)) == 0;
    }

    int install(const std::string& user) {
        InstallPlan plan;
        plan.ruleUser = user;
        plan.sudoersFile = sudoers;
        return runScript(*installScript(plan, tools));
    }

    int remove(const std::string& user) {
        UninstallPlan plan;
        plan.ruleUser = user;
        plan.sudoersFile = sudoers;
        return runScript(*uninstallScript(plan, tools));
    }

    TempDir dir;
    ToolTable tools = linuxTools(dir / "Owlstay.app");
    std::string sudoers = dir / "sudoers.d/owl'stay rules";
};

mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST_F(AdminScripts, AddsToAMissingFileThenBesideAnotherAccount) {
    ASSERT_EQ(install("alice"), 0);
    EXPECT_EQ(readFile(sudoers), header + rule("alice"));
    EXPECT_EQ(modeOf(sudoers), 0440u);
    EXPECT_TRUE(visudoAccepts(sudoers));

    // Another account's line, an old header and blank lines; alice's own line is replaced, not doubled.
    writeFile(sudoers, "# old header\n\n" + rule("bob") + "   # indented comment\n" + rule("alice"));
    ASSERT_EQ(install("alice"), 0);
    EXPECT_EQ(readFile(sudoers), header + rule("bob") + rule("alice"));
    EXPECT_TRUE(visudoAccepts(sudoers));
}

TEST_F(AdminScripts, RemovingKeepsOtherLinesAndDeletesTheFileWhenNoneStays) {
    std::filesystem::create_directories(dir / "sudoers.d");
    writeFile(sudoers, header + rule("bob") + rule("alice"));
    ASSERT_EQ(remove("alice"), 0);
    EXPECT_EQ(readFile(sudoers), header + rule("bob"));
    EXPECT_TRUE(visudoAccepts(sudoers));

    ASSERT_EQ(remove("bob"), 0);
    EXPECT_FALSE(std::filesystem::exists(sudoers));
    // Removing from a file that is not there is fine too.
    EXPECT_EQ(remove("bob"), 0);
}

TEST_F(AdminScripts, ARuleThatFailsTheCheckExitsThreeAndChangesNothing) {
    std::filesystem::create_directories(dir / "sudoers.d");
    const std::string broken = header + "bob ALL=(root NOPASSWD: /bin/true\n";
    writeFile(sudoers, broken);
    ::chmod(sudoers.c_str(), 0644);
    EXPECT_EQ(install("alice"), 3);
    EXPECT_EQ(readFile(sudoers), broken);
    EXPECT_EQ(modeOf(sudoers), 0644u);
    EXPECT_EQ(remove("alice"), 3);
    EXPECT_EQ(readFile(sudoers), broken);
}

TEST_F(AdminScripts, InstallsHelperAndCommandRootOwnedAtQuotedPaths) {
    const std::string bundle = dir / "My \"Owl's\" $(x).app";
    std::filesystem::create_directories(bundle);
    writeFile(bundle + "/pmset", "#!/bin/sh\nexit 0\n");
    writeFile(bundle + "/owlstay-holder", "#!/bin/sh\necho holder\n");
    writeFile(bundle + "/owlstay", "#!/bin/sh\necho owl\n");
    InstallPlan plan;
    plan.ruleUser = "alice";
    plan.sudoersFile = sudoers;
    plan.pmsetHelperSource = bundle + "/pmset";
    plan.cliSource = bundle + "/owlstay";
    plan.cliDestination = dir / "bin dir/owlstay";
    ASSERT_EQ(runScript(*installScript(plan, tools)), 0);

    const std::string helper = tools.path("pmset");
    EXPECT_EQ(readFile(helper), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(modeOf(helper), 0755u);
    EXPECT_EQ(readFile(dir / "libexec/owl stay/owlstay-holder"), "#!/bin/sh\necho holder\n") << "beside it";
    EXPECT_EQ(modeOf(dir / "libexec/owl stay/owlstay-holder"), 0755u);
    // Every folder the script made for the helper is root's alone despite the umask of 000.
    EXPECT_EQ(modeOf(dir / "libexec/owl stay"), 0755u);
    EXPECT_EQ(modeOf(dir / "libexec"), 0755u);
    EXPECT_EQ(readFile(plan.cliDestination), "#!/bin/sh\necho owl\n");
    EXPECT_EQ(modeOf(plan.cliDestination), 0755u);
    EXPECT_EQ(readFile(sudoers), header + rule("alice"));
    EXPECT_NE(readFile(sudoers).find(helper + " -a disablesleep 1"), std::string::npos);
    EXPECT_TRUE(visudoAccepts(sudoers));
}

TEST_F(AdminScripts, UninstallDeletesListedFilesOnly) {
    const std::string keep = dir / "keep";
    const std::string gone = dir / "it's gone";
    writeFile(keep, "k");
    writeFile(gone, "g");
    UninstallPlan plan;
    plan.files = {gone, dir / "never there"};
    ASSERT_EQ(runScript(*uninstallScript(plan, tools)), 0);
    EXPECT_FALSE(std::filesystem::exists(gone));
    EXPECT_TRUE(std::filesystem::exists(keep));
}

} // namespace
} // namespace owl
