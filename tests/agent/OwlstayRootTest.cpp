// The installed command run as root, as sudo runs it, beside a bundle and a lock file that another
// user planted: nothing of theirs may run.
#include "tests/agent/ScriptRunner.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace owl {
namespace {

TEST(OwlstayAsRoot, APlantedLockFileAndBundleNeverRunAsRoot) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root: it runs the command as root in a private mount namespace";
    }
    test::TempDir scratch;
    const auto probe = test::runToEnd("/usr/bin/unshare", {"-m", "true"}, {}, scratch.path());
    if (probe.status != 0) {
        GTEST_SKIP() << "no private mount namespace here: " << probe.err;
    }
    const auto run = test::runToEnd(
        "/usr/bin/unshare", {"-m", "--propagation", "private", "/bin/sh", OWL_PLANTED_SCRIPT, OWL_COMMAND},
        {}, scratch.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("ran "), std::string::npos) << "a planted helper ran as root:\n" << run.out;
    // Found without a record of setup's, the switch is simply not installed.
    EXPECT_NE(run.out.find("on exit 3\n  owlstay: the sleep switch is not installed"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("run exit 3\n"), std::string::npos) << run.out;
    // Root's own link to a bundle another user owns: one line saying why, and nothing runs.
    EXPECT_NE(run.out.find("root's link to the planted bundle:\non exit 1\n  owlstay: won't run "
                           "/root/.local/lib/owlstay/Owlstay.app/Contents/Helpers/pmset as root: "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("belongs to user 4242, not root\n"), std::string::npos) << run.out;
}

} // namespace
} // namespace owl
