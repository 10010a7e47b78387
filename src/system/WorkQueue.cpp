/*
 * Runs queued tasks one after another on a single thread. mutex_ guards the deque and both flags;
 * wake_ tells the thread of work or shutdown, and idle_ tells drain that nothing is queued or
 * running.
 */
#include "system/WorkQueue.h"

#include <pthread.h>

namespace owl {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
    thread_ = std::thread([this] { runLoop(); });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialQueue::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

// Must not be called from a task on this queue: running_ stays true until that task returns.
void SerialQueue::drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && !running_; });
}

void SerialQueue::runLoop() {
#ifdef __linux__
    // Thread names are capped at 15 characters; keep the distinctive tail.
    const std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
    pthread_setname_np(pthread_self(), name.c_str());
#endif
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) {
            return; // stopping, and everything enqueued has run
        }
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        running_ = true;
        // The task runs unlocked so that others, and the task itself, can enqueue meanwhile.
        lock.unlock();
        task();
        lock.lock();
        running_ = false;
        if (tasks_.empty()) {
            idle_.notify_all();
        }
    }
}

} // namespace owl
