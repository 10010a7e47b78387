#pragma once

#include "system/WorkQueue.h"

#include <deque>

namespace owl::test {

// A work queue that runs its tasks on the test's thread, when the test says so.
class ManualQueue final : public WorkQueue {
public:
    void async(Task task) override { tasks.push_back(std::move(task)); }
    void drain() override { runAll(); }
    // Runs tasks, including ones they enqueue, until none is left; answers how many ran.
    int runAll() {
        int count = 0;
        while (!tasks.empty()) {
            Task task = std::move(tasks.front());
            tasks.pop_front();
            task();
            ++count;
        }
        return count;
    }
    std::deque<Task> tasks;
};

} // namespace owl::test
