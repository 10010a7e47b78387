/*
 * Sends notifications through sockets in a folder and checks that observers in this or another
 * process get them by name. An observer's socket is watched by a fake loop, so nothing is handled
 * until a test calls deliver. The last tests cover the folder itself: leftover sockets and access
 * rights.
 */
#include "platform/linux/SocketNotifications.h"

#include "platform/linux/RuntimeFolder.h"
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

namespace owl {
namespace {

// Waits until the watched socket has data, then lets the loop read it.
void deliver(test::FakeLoop& loop) {
    // One SocketNotifications watches one socket, however many names it observes. A failed ASSERT
    // leaves only this helper; the calling test goes on to its own checks.
    ASSERT_EQ(loop.watched().size(), 1u);
    const int fd = loop.watched().begin()->first;
    pollfd p{fd, POLLIN, 0};
    // Waits at most 2 s, so a post that never arrives fails the test and does not hang it.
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

    notifications.post("app.owlstay.poll");
    notifications.post("app.owlstay.poll");
    notifications.post("something.else");
    // One readable call has to empty the socket: three messages wait there, two of them for the
    // poll observer and one for a name nobody observes.
    deliver(loop);
    EXPECT_EQ(polls, 2);
    EXPECT_EQ(opened, 0);
}

TEST(SocketNotifications, TheHelperToolPostsFromAnotherProcess) {
    test::TempDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    // Needs XDG_RUNTIME_DIR set first. The tool started below inherits it and so finds the same
    // folder.
    const auto folder = owlRuntimeFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, runtime / "owlstay");

    test::FakeLoop loop;
    SocketNotifications notifications(loop, *folder);
    int polls = 0;
    notifications.observe("app.owlstay.poll", [&] { ++polls; });

    const std::string command = std::string(OWL_NOTIFYUTIL) + " -p app.owlstay.poll";
    // std::system waits for the tool to end, so the message has been sent before deliver polls for
    // it.
    EXPECT_EQ(std::system(command.c_str()), 0);
    deliver(loop);
    EXPECT_EQ(polls, 1);

    // Without a name to post the tool must fail; its error text is discarded.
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
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd); // bound, then abandoned: its process ended

    // Closing a bound socket leaves its file behind. Posting finds nobody there, deletes the file
    // and still succeeds; only a missing folder is a failure.
    EXPECT_TRUE(postToFolder(dir.path(), "app.owlstay.poll"));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_FALSE(postToFolder(dir / "missing", "app.owlstay.poll"));
}

TEST(RuntimeFolder, RefusesFoldersOthersCanEnter) {
    test::TempDir dir;
    // The result is an error, so false means success. A folder that does not exist yet is created
    // for its owner alone.
    EXPECT_FALSE(ensurePrivateFolder(dir / "mine"));
    struct stat st {};
    ::stat((dir / "mine").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::mkdir((dir / "open").c_str(), 0777);
    ::chmod((dir / "open").c_str(), 0777);
    // This one already exists with mode 0777, set by chmod because the umask can trim what mkdir
    // asks for, and it gives an error.
    EXPECT_TRUE(ensurePrivateFolder(dir / "open"));
}

} // namespace
} // namespace owl
