#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace owl {

// A serial queue for blocking work: tasks run one at a time, in order, off the main thread.
class WorkQueue {
public:
    using Task = std::function<void()>;
    virtual ~WorkQueue() = default;
    // Runs task after every task enqueued before it; safe from any thread.
    virtual void async(Task task) = 0;
    // Blocks until every task enqueued so far has run (the quit path).
    virtual void drain() = 0;
};

// The real queue: one thread of its own, named after label.
class SerialQueue final : public WorkQueue {
public:
    explicit SerialQueue(std::string label);
    // Finishes the tasks already enqueued, then joins the thread.
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(Task task) override;
    void drain() override;

private:
    void runLoop();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Task> tasks_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

// Runs each task at once on the calling thread: for work that never blocks for long, where a hop to
// another thread and back would cost more than the work.
class InlineQueue final : public WorkQueue {
public:
    void async(Task task) override { task(); }
    void drain() override {}
};

} // namespace owl
