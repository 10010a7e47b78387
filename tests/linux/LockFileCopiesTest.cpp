/*
 * Exercises how copies of a program find each other through a lock file in a shared folder. The
 * first to ask for an identifier claims it and writes its pid, and later askers get that pid back.
 * The claim ends with the holder's object or its process.
 */
#include "linux/LockFileCopies.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace owl {
namespace {

TEST(LockFileCopies, FirstAskerClaimsAndLaterAskersSeeIt) {
    test::TempDir dir;
    const int self = static_cast<int>(::getpid());
    {
        LockFileCopies first(dir.path());
        // The asker counts itself, and asking again neither adds an entry nor loses the claim.
        EXPECT_EQ(first.running("app.owlstay").size(), 1u);
        EXPECT_EQ(first.running("app.owlstay")[0].pid, self);

        // A second claimant (a separate open file, as another process would have) sees the holder.
        LockFileCopies second(dir.path());
        const auto seen = second.running("app.owlstay");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].pid, self);
        EXPECT_FALSE(seen[0].terminated);
        EXPECT_EQ(test::readFile(dir / "app.owlstay.lock"), std::to_string(self) + "\n");
    }
    // The holder is gone: the next asker claims the identifier.
    LockFileCopies third(dir.path());
    EXPECT_EQ(third.running("app.owlstay")[0].pid, self);
}

TEST(LockFileCopies, AChildThatDiedLeavesNoClaim) {
    test::TempDir dir;
    pid_t child = ::fork();
    if (child == 0) {
        LockFileCopies copies(dir.path());
        copies.running("app.owlstay");
        ::_exit(0); // ends without any clean-up
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The dead child's pid still stands in the file, so a leftover file alone must not count as a
    // claim.
    EXPECT_EQ(test::readFile(dir / "app.owlstay.lock"), std::to_string(child) + "\n");

    LockFileCopies copies(dir.path());
    EXPECT_EQ(copies.running("app.owlstay")[0].pid, static_cast<int>(::getpid()));
}

TEST(LockFileCopies, NoFolderMeansNoKnownCopies) {
    // Without a usable folder not even the asker is listed.
    LockFileCopies copies("");
    EXPECT_TRUE(copies.running("app.owlstay").empty());
    LockFileCopies missing("/nonexistent/folder");
    EXPECT_TRUE(missing.running("app.owlstay").empty());
}

} // namespace
} // namespace owl
