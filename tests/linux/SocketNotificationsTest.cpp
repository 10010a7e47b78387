/*
 * Checks that named messages posted through a folder of sockets reach observers, both from the
 * same process and from a helper program, and that runtime and lock folders are accepted or
 * refused by their state on disk. No real event loop runs: the notifications object registers its
 * descriptor with a FakeLoop, and deliver() polls that descriptor and calls readable(), so
 * callbacks run on the test's own thread before the counts are compared. The folder tests build
 * each situation under a TempDir and compare the path, mode or problem text that comes back.
 */
#include "linux/SocketNotifications.h"

#include "linux/LockFileCopies.h"
#include "linux/RuntimeFolder.h"
#include "tests/support/FakeLoop.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace owl {
namespace {

// Waits until the watched socket has data, then lets the loop read it.
void deliver(test::FakeLoop& loop) {
    // The first entry is taken for the notification socket, so exactly one descriptor may be
    // watched. A failed ASSERT returns from this helper only; the caller carries on to its own
    // checks.
    ASSERT_EQ(loop.watched().size(), 1u);
    const int fd = loop.watched().begin()->first;
    pollfd p{fd, POLLIN, 0};
    // The two-second limit turns a lost message into a failure instead of a hang.
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    loop.readable(fd);
}

TEST(SocketNotifications, PostsReachObserversByName) {
    test::TempDir dir;
    test::FakeLoop loop;
    SocketNotifications notifications(loop, dir.path());
    int polls = 0, opened = 0;
    notifications.observe("app.owlstay.poll", [&] { ++polls; });
    notifications.observe("app.owlstay.opened-again", [&] { ++opened; });

    // All three messages are queued before the single deliver(), so one readable() call has to
    // drain the socket: reading one message per wake-up would leave polls at 1. The name without
    // an observer must be passed over without harm.
    notifications.post("app.owlstay.poll");
    notifications.post("app.owlstay.poll");
    notifications.post("something.else");
    deliver(loop);
    EXPECT_EQ(polls, 2);
    EXPECT_EQ(opened, 0);
}

TEST(SocketNotifications, TheHelperToolPostsFromAnotherProcess) {
    test::TempDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    // Needs the variable set first. The tool started by std::system inherits it too, which lets
    // both processes arrive at the same folder.
    const auto folder = owlRuntimeFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, runtime / "owlstay");

    test::FakeLoop loop;
    SocketNotifications notifications(loop, *folder);
    int polls = 0;
    notifications.observe("app.owlstay.poll", [&] { ++polls; });

    const std::string command = std::string(OWL_NOTIFYUTIL) + " -p app.owlstay.poll";
    EXPECT_EQ(std::system(command.c_str()), 0);
    deliver(loop);
    EXPECT_EQ(polls, 1);

    // Without arguments the tool must report failure through its exit status; the redirect only
    // keeps its message out of the test output.
    EXPECT_NE(std::system((std::string(OWL_NOTIFYUTIL) + " 2>/dev/null").c_str()), 0);
    ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(SocketNotifications, StaleSocketsAreRemovedOnPost) {
    test::TempDir dir;
    const std::string stale = dir / "999999.sock";
    int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", stale.c_str());
    // Binding creates the socket file, and closing the descriptor does not remove it, so the path
    // stays behind with nobody receiving on it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd); // bound, then abandoned: its process ended

    // Finding no live receiver still counts as a successful post; only the folder that does not
    // exist gives false.
    EXPECT_TRUE(postToFolder(dir.path(), "app.owlstay.poll"));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_FALSE(postToFolder(dir / "missing", "app.owlstay.poll"));
}

TEST(RuntimeFolder, RefusesFoldersOthersCanEnter) {
    test::TempDir dir;
    // The result is true when there is a problem, so EXPECT_FALSE means the folder was made.
    EXPECT_FALSE(ensurePrivateFolder(dir / "mine"));
    struct stat st {};
    ::stat((dir / "mine").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::mkdir((dir / "open").c_str(), 0777);
    ::chmod((dir / "open").c_str(), 0777);
    EXPECT_TRUE(ensurePrivateFolder(dir / "open"));
}

TEST(RuntimeFolder, TheSharedFallbackIsRefusedWhenAnotherUserCouldHaveMadeIt) {
    test::TempDir tmp; // stands in for /tmp
    const uid_t me = ::getuid();
    const std::string mine = tmp / ("owlstay-" + std::to_string(me));
    std::string problem;

    ::mkdir((tmp / "xdg").c_str(), 0700);
    EXPECT_EQ(runtimeFolderFor(tmp / "xdg", tmp.path(), me), tmp / "xdg/owlstay")
        << "the session's own runtime folder comes first";
    EXPECT_EQ(runtimeFolderFor(std::nullopt, tmp.path(), me), mine) << "made when missing";
    // Removed so that the next call has to make the folder again instead of finding this one.
    std::filesystem::remove(mine);
    EXPECT_EQ(runtimeFolderFor(std::string("relative"), tmp.path(), me), mine);
    std::filesystem::remove(mine);

    ::mkdir((tmp / "private").c_str(), 0700);
    struct Case {
        const char* name;
        std::function<void()> squat; // as another user would leave it
        uid_t user;
        std::string reason;
    };
    // Giving a folder to another user needs privileges, so ownership is tested the other way
    // round: this user makes the folder, and the function is told that it works for user me +
    // 4242.
    const uid_t other = me + 4242;
    // mkdir filters its mode through the umask, so 0777 could become 0755; the chmod after it sets
    // exactly the mode that the expected reason quotes.
    const std::vector<Case> cases{
        {"open to others", [&] { ::mkdir(mine.c_str(), 0777), ::chmod(mine.c_str(), 0777); }, me,
         "is open to other users (mode 0777)"},
        {"readable by others", [&] { ::mkdir(mine.c_str(), 0755), ::chmod(mine.c_str(), 0755); }, me,
         "is open to other users (mode 0755)"},
        {"a link to a private folder", [&] { ::symlink((tmp / "private").c_str(), mine.c_str()); }, me,
         "is a symbolic link"},
        {"a file", [&] { test::writeFile(mine, ""); }, me, "is not a folder"},
        {"another user's", [&] { ::mkdir((tmp / ("owlstay-" + std::to_string(other))).c_str(), 0700); },
         other,
         "belongs to user " + std::to_string(me) + ", not to this user (" + std::to_string(other) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.squat();
        problem.clear();
        EXPECT_EQ(runtimeFolderFor(std::nullopt, tmp.path(), c.user, &problem), std::nullopt);
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
        // This removes a symbolic link itself and not its target, and also a file or an empty
        // folder, so one line clears the name for the next case.
        std::filesystem::remove(tmp / ("owlstay-" + std::to_string(c.user)));
    }
}

TEST(RuntimeFolder, WithoutItOneCopyStillHoldsThroughALockInTheSupportFolder) {
    test::TempDir dir;
    const std::string support = dir / "share/Owlstay";
    EXPECT_EQ(copiesLockFolder(dir / "run", support), dir / "run");
    std::filesystem::create_directories(support);
    ::chmod(support.c_str(), 0755); // as an older version made it
    // With no runtime folder the support folder serves instead, and its mode is tightened from
    // 0755 to 0700 on the way.
    ASSERT_EQ(copiesLockFolder(std::nullopt, support), support);
    struct stat st {};
    ::stat(support.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    LockFileCopies first(copiesLockFolder(std::nullopt, support));
    LockFileCopies second(copiesLockFolder(std::nullopt, support));
    // Two objects exist but one entry is listed, and since both live in this process its pid must
    // be getpid().
    EXPECT_EQ(first.running("app.owlstay").size(), 1u);
    const auto seen = second.running("app.owlstay");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pid, static_cast<int>(::getpid())) << "the second copy sees the first";

    std::string problem;
    test::writeFile(dir / "file", "");
    // Failure is an empty path with the reason in problem, here because a plain file occupies the
    // name.
    EXPECT_EQ(copiesLockFolder(std::nullopt, dir / "file", &problem), "");
    EXPECT_NE(problem.find("cannot make"), std::string::npos) << problem;
}

} // namespace
} // namespace owl
