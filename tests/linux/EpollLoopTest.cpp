#include "linux/EpollLoop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <string>
#include <thread>
#include <unistd.h>

namespace owl {
namespace {

TEST(EpollLoop, RunsPostedTasksAndTimersInOrderOnItsOwnThread) {
    EpollLoop loop;
    std::string order;
    const auto mainThread = std::this_thread::get_id();
    bool allOnMain = true;
    loop.postAfter(0.05, [&] { order += "B"; });
    const auto dropped = loop.postAfter(0.02, [&] { order += "x"; });
    loop.postAfter(0.01, [&] {
        order += "A";
        loop.cancel(dropped);
    });
    int ticks = 0;
    Loop::TimerId tick = 0;
    tick = loop.repeat(0.01, [&] {
        // Cancelled from inside itself after three turns.
        if (++ticks == 3) {
            loop.cancel(tick);
        }
    });
    std::thread other([&] {
        loop.post([&] {
            allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
            order += "P";
        });
    });
    loop.postAfter(0.1, [&] { loop.quit(7); });
    EXPECT_EQ(loop.run(), 7);
    other.join();
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(ticks, 3);
    // The posted task came first (it was not waiting on a timer), then the timers by their due time.
    EXPECT_EQ(order, "PAB");
}

TEST(EpollLoop, WatchesDescriptorsAndDeliversSignalsOnTheLoop) {
    EpollLoop loop;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    int reads = 0;
    loop.watchReadable(pipeFds[0], [&] {
        char byte = 0;
        (void)!::read(pipeFds[0], &byte, 1);
        ++reads;
        // Stopping from inside the handler: the second byte is never read here.
        loop.stopWatching(pipeFds[0]);
    });
    int usr1 = 0;
    ASSERT_TRUE(loop.onSignal(SIGUSR1, [&] {
        ++usr1;
        loop.quit(0);
    }));
    (void)!::write(pipeFds[1], "ab", 2);
    loop.postAfter(0.05, [] { ::raise(SIGUSR1); });
    loop.postAfter(5, [&] { loop.quit(1); }); // a lost signal ends the test instead of hanging it
    EXPECT_EQ(loop.run(), 0);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(usr1, 1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

TEST(EpollLoop, OddDelaysRunSoonAndAQuitStopsTheRestOfTheTurn) {
    EpollLoop loop;
    int ran = 0;
    for (double odd : {-1.0, 0.0, std::numeric_limits<double>::quiet_NaN()}) {
        loop.postAfter(odd, [&] { ++ran; });
    }
    loop.post([&] { loop.quit(3); });
    loop.post([&] { ran += 100; });
    EXPECT_EQ(loop.run(), 3);
    EXPECT_EQ(ran, 0) << "nothing runs after quit within the same turn";
    // The loop runs again; what was left waits its turn.
    loop.post([&] { loop.quit(4); });
    EXPECT_EQ(loop.run(), 4);
    EXPECT_EQ(ran, 100);
}

} // namespace
} // namespace owl
