/*
 * Checks the start of the process: it gives way to a live copy, then to a hand-off, and only then
 * builds the controller and runs the loop until something ends it. The order shows in what a start
 * that gives way leaves untouched: no signal handlers, no accessory mode. The hooks let a test
 * stand in for the steps in between.
 */
#include "app/Entry.h"

#include "tests/app/ControllerFixture.h"

#include <csignal>

namespace owl::test {
namespace {

constexpr int ownPid = 4242;

class Entry : public ControllerFixture {
protected:
    EntryHooks hooks() {
        EntryHooks h;
        h.handOffAtLaunch = [this] {
            ++handOffs;
            return handsOff;
        };
        h.makeController = [this] {
            // Built in the fixture, then handed over, so afterwards tests look at the machine, log
            // and loop instead of the controller.
            make();
            return std::move(controller);
        };
        return h;
    }
    int handOffs = 0;
    bool handsOff = false;
};

TEST_F(Entry, GivesWayToAnotherLiveCopy) {
    // Its own pid, 4242, is passed over, and so is 77 with its flag set, which leaves 501.
    fake.copies.copies = {{ownPid, false}, {77, true}, {501, false}};

    EXPECT_EQ(processEntry(fake.platform, ownPid, hooks()), 0);

    EXPECT_EQ(fake.copies.asked, std::vector<std::string>{"app.owlstay"});
    EXPECT_EQ(log.lines(), std::vector<std::string>{"already running (pid 501), this copy quits"});
    EXPECT_EQ(fake.notifications.posted, std::vector<std::string>{"app.owlstay.opened-again"});
    EXPECT_FALSE(fake.shell.accessory);
    EXPECT_FALSE(fake.loop.hasSignal(SIGTERM));
    EXPECT_EQ(handOffs, 0);

    // Started with --setup: the running copy is asked to open setup, not only to show its icon.
    fake.notifications.posted.clear();
    EntryHooks withSetup = hooks();
    withSetup.setupAsked = true;
    EXPECT_EQ(processEntry(fake.platform, ownPid, withSetup), 0);
    EXPECT_EQ(fake.notifications.posted, std::vector<std::string>{"app.owlstay.setup-again"});
}

TEST_F(Entry, GivesWayToTheHandOff) {
    handsOff = true;
    EXPECT_EQ(processEntry(fake.platform, ownPid, hooks()), 0);
    // Asked once, and the start ends with code 0 before anything is logged.
    EXPECT_EQ(handOffs, 1);
    EXPECT_FALSE(fake.shell.accessory);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Entry, RunsAndRoutesTheFourSignalsOnTheMainThread) {
    // SIGTERM takes the same road; the process tests send both to the real app.
    fake.copies.copies = {{ownPid, false}, {77, true}};
    // Runs once launching has finished.
    fake.loop.post([&] {
        // Posted from within a task, so it lands behind what launching has queued by then.
        fake.loop.post([&] {
            settle(); // the launch restoration and the first poll
            EXPECT_TRUE(fake.loop.raise(SIGUSR1));
            settle();
            EXPECT_EQ(machine.calls, std::vector<std::string>{"sudo 1 SIGUSR1"});
            EXPECT_TRUE(fake.loop.raise(SIGUSR2));
            // This signal must leave the app running; the next one ends it and lets the call below
            // return.
            EXPECT_FALSE(fake.loop.exitCode());
            EXPECT_TRUE(fake.loop.raise(SIGINT));
            EXPECT_TRUE(fake.loop.hasSignal(SIGTERM));
        });
    });

    // Blocks until the loop exits, so the posted checks above run inside this call.
    EXPECT_EQ(processEntry(fake.platform, ownPid, hooks()), 0);
    EXPECT_EQ(fake.loop.exitCode(), 0);
    EXPECT_TRUE(fake.shell.accessory);
    EXPECT_TRUE(fake.notifications.posted.empty());
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().front().rfind("started 1.3.3 (/Applications/Owlstay.app)", 0), 0u);
    EXPECT_EQ(log.lines().back(), "quit");
    EXPECT_TRUE(loggedStarting("menu:\n"));
}

} // namespace
} // namespace owl::test
