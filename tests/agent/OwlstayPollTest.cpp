// The command's poll request reaches a running app's observer through the real notifyutil helper
// of the bundle the command ships in.
#include "agent/HoldsStore.h"
#include "linux/RuntimeFolder.h"
#include "linux/SocketNotifications.h"
#include "tests/agent/FakeTools.h"
#include "tests/agent/ScriptRunner.h"
#include "tests/support/FakeLoop.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace owl {
namespace {

// Runs the command as a child process while a real SocketNotifications observer listens in the
// runtime folder both processes are given through XDG_RUNTIME_DIR. The observer counts the holds
// on disk when it is called. Nothing is dispatched until the test hands the watched descriptor to
// the fake loop.
TEST(OwlstayPoll, TheAppHearsThePollAfterTheHoldIsWritten) {
    test::TempDir root;
    std::filesystem::create_directories(root / "tools");
    std::filesystem::create_directories(root / "run");
    for (const auto& [name, text] :
         {std::pair{"sudo", test::fakes::fakeSudo}, std::pair{"pmset", test::fakes::fakePmset},
          std::pair{"pmset-read", test::fakes::fakeOwnPmsetRefused}}) {
        test::writeFile(root / "tools/" + name, text);
        ::chmod((root / "tools/" + name).c_str(), 0755);
    }
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    // The lookup has to come after setenv, or it would not see the private folder.
    const auto folder = owlRuntimeFolder();
    ASSERT_TRUE(folder);
    test::FakeLoop loop;
    SocketNotifications notifications(loop, *folder);
    std::size_t holdsWhenPolled = 0;
    int polls = 0;
    notifications.observe("app.owlstay.poll", [&] {
        ++polls;
        holdsWhenPolled = Holds::readAll(root / "support/holds").size();
    });

    const auto run = test::runToEnd(OWL_COMMAND, {"on", "1h"},
                                    {{"OWL_DRY_SLEEP", "1"},
                                     {"OWL_DRY_TOOLS", root / "tools"},
                                     {"OWL_SUPPORT_DIR", root / "support"},
                                     {"OWL_FAKE_ROOT", root.path()},
                                     {"XDG_CONFIG_HOME", root / "config"},
                                     {"XDG_RUNTIME_DIR", root / "run"}},
                                    root.path());
    ASSERT_EQ(run.status, 0) << run.err;

    // begin() below may be dereferenced only because this stops the test when nothing is watched.
    ASSERT_EQ(loop.watched().size(), 1u);
    const int fd = loop.watched().begin()->first;
    pollfd p{fd, POLLIN, 0};
    // A result of 0 means five seconds passed without a message, which fails here before the loop
    // is asked to read.
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    loop.readable(fd);
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(holdsWhenPolled, 1u);
}

} // namespace
} // namespace owl
