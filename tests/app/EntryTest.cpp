#include "app/Entry.h"

#include "tests/support/FakePlatform.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <csignal>

namespace owl {
namespace {

constexpr int ownPid = 4242;

TEST(Entry, GivesWayToAnotherLiveCopy) {
    test::FakePlatform fake;
    test::LogRecorder log;
    fake.copies.copies = {{ownPid, false}, {77, true}, {501, false}};

    EXPECT_EQ(processEntry(fake.platform, {}, ownPid), 0);

    EXPECT_EQ(fake.copies.asked, std::vector<std::string>{"app.owlstay"});
    EXPECT_EQ(log.lines(), std::vector<std::string>{"already running (pid 501), this copy quits"});
    EXPECT_EQ(fake.notifications.posted, std::vector<std::string>{"app.owlstay.opened-again"});
    EXPECT_FALSE(fake.shell.accessory);
    EXPECT_FALSE(fake.loop.hasSignal(SIGTERM));
}

TEST(Entry, IgnoresItsOwnAndTerminatedEntries) {
    test::FakePlatform fake;
    test::LogRecorder log;
    fake.copies.copies = {{ownPid, false}, {77, true}};
    // The loop quits as soon as launching has finished, standing in for a SIGTERM.
    fake.loop.post([&] { fake.loop.raise(SIGTERM); });

    EXPECT_EQ(processEntry(fake.platform, {}, ownPid), 0);

    EXPECT_TRUE(fake.notifications.posted.empty());
    EXPECT_TRUE(fake.shell.accessory);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().front().rfind("started 1.3.3 (/Applications/Owlstay.app)", 0), 0u);
}

TEST(Entry, RoutesTheFourSignalsOnTheMainThread) {
    for (int quitSignal : {SIGTERM, SIGINT}) {
        test::FakePlatform fake;
        test::LogRecorder log;
        fake.loop.post([&] {
            EXPECT_TRUE(fake.loop.raise(SIGUSR1));
            EXPECT_TRUE(fake.loop.raise(SIGUSR2));
            EXPECT_FALSE(fake.loop.exitCode());
            EXPECT_TRUE(fake.loop.raise(quitSignal));
        });

        EXPECT_EQ(processEntry(fake.platform, {}, ownPid), 0);
        EXPECT_EQ(fake.loop.exitCode(), 0);
        bool sawToggle = false, sawMenu = false;
        for (const auto& line : log.lines()) {
            sawToggle |= line.rfind("SIGUSR1: ", 0) == 0;
            sawMenu |= line.rfind("menu:\n", 0) == 0;
        }
        EXPECT_TRUE(sawToggle);
        EXPECT_TRUE(sawMenu);
    }
}

} // namespace
} // namespace owl
