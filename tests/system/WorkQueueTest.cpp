/*
 * Feeds a SerialQueue and checks that its tasks run one at a time, keep the order of the thread
 * that added them, and are finished once the queue is destroyed.
 */
#include "system/WorkQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace owl {
namespace {

TEST(SerialQueue, RunsTasksOneAtATimeInOrderFromManyThreads) {
    std::vector<int> order;
    std::atomic<int> inside{0};
    bool overlapped = false;
    {
        SerialQueue queue("app.owlstay.test");
        std::vector<std::thread> producers;
        for (int p = 0; p < 4; ++p) {
            producers.emplace_back([&, p] {
                for (int i = 0; i < 100; ++i) {
                    queue.async([&, p, i] {
                        // overlapped and order have no lock of their own and rely on the queue
                        // running one task at a time. If two tasks met, the second would find
                        // inside above zero.
                        overlapped |= inside.fetch_add(1) != 0;
                        order.push_back(p * 1000 + i);
                        inside.fetch_sub(1);
                    });
                }
            });
        }
        for (auto& t : producers) {
            t.join();
        }
        // This thread reads order next, so the tasks must have finished first.
        queue.drain();
        EXPECT_EQ(order.size(), 400u);
    }
    EXPECT_FALSE(overlapped);
    // Each producer's tasks keep their own order.
    for (int p = 0; p < 4; ++p) {
        // The value 2037 is task 37 of producer 2. Tasks of different producers may mix freely;
        // within one producer the remainder must rise.
        int last = -1;
        for (int v : order) {
            if (v / 1000 == p) {
                EXPECT_GT(v % 1000, last);
                last = v % 1000;
            }
        }
    }
}

TEST(SerialQueue, DestructionFinishesWhatWasEnqueued) {
    int ran = 0;
    {
        SerialQueue queue("q");
        for (int i = 0; i < 50; ++i) {
            queue.async([&] { ++ran; });
        }
    }
    // Without a drain(), the destructor alone has to run all 50 tasks before ran is read here.
    EXPECT_EQ(ran, 50);
}

} // namespace
} // namespace owl
