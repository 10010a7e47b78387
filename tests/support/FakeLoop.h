#pragma once

#include "platform/Loop.h"

#include <map>
#include <optional>
#include <vector>

namespace owl::test {

// A manual loop on a fake time line: nothing runs until the test drains or advances it.
class FakeLoop final : public Loop {
public:
    void post(Task task) override { posted_.push_back(std::move(task)); }
    TimerId postAfter(double seconds, Task task) override { return add(seconds, 0, std::move(task)); }
    TimerId repeat(double seconds, Task task) override { return add(seconds, seconds, std::move(task)); }
    void cancel(TimerId id) override { timers_.erase(id); }
    bool onSignal(int signo, Task handler) override {
        signals_[signo] = std::move(handler);
        return true;
    }
    void watchReadable(int fd, Task handler) override { readable_[fd] = std::move(handler); }
    void stopWatching(int fd) override { readable_.erase(fd); }
    int run() override {
        running_ = true;
        drain();
        return exitCode_.value_or(-1);
    }
    void quit(int code) override { exitCode_ = code; }

    // Runs posted tasks until none is left.
    void drain() {
        while (!posted_.empty()) {
            auto batch = std::move(posted_);
            posted_.clear();
            for (auto& task : batch) {
                task();
            }
        }
    }
    // Moves the time line on by seconds, firing due timers in order, then drains.
    void advance(double seconds) {
        const double end = now_ + seconds;
        for (;;) {
            drain();
            auto next = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it) {
                if (it->second.due <= end && (next == timers_.end() || it->second.due < next->second.due)) {
                    next = it;
                }
            }
            if (next == timers_.end()) {
                break;
            }
            now_ = next->second.due;
            Task task = next->second.task;
            if (next->second.every > 0) {
                next->second.due += next->second.every;
            } else {
                timers_.erase(next);
            }
            task();
        }
        now_ = end;
        drain();
    }
    // Delivers a signal as the real loop would, on the main thread.
    bool raise(int signo) {
        auto found = signals_.find(signo);
        if (found == signals_.end()) {
            return false;
        }
        found->second();
        drain();
        return true;
    }
    bool hasSignal(int signo) const { return signals_.count(signo) != 0; }
    // Calls the handler of fd as if it had become readable.
    void readable(int fd) {
        if (auto found = readable_.find(fd); found != readable_.end()) {
            Task handler = found->second; // the handler may stop watching fd
            handler();
        }
    }
    const std::map<int, Task>& watched() const { return readable_; }
    std::optional<int> exitCode() const { return exitCode_; }
    std::size_t pendingTimers() const { return timers_.size(); }
    double now() const { return now_; }

private:
    struct Timer {
        double due;
        double every;
        Task task;
    };
    TimerId add(double seconds, double every, Task task) {
        const TimerId id = next_++;
        timers_[id] = Timer{now_ + seconds, every, std::move(task)};
        return id;
    }

    std::vector<Task> posted_;
    std::map<TimerId, Timer> timers_;
    std::map<int, Task> signals_;
    std::map<int, Task> readable_;
    TimerId next_ = 1;
    double now_ = 0;
    bool running_ = false;
    std::optional<int> exitCode_;
};

} // namespace owl::test
