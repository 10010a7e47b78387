#pragma once

#include "platform/Loop.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace owl {

// The Loop of a process without Qt: one epoll set, the nearest timer as its timeout, an eventfd that
// wakes it for tasks posted from other threads, and Unix signals through a socketpair written by the
// handler (a blocked signal mask would be inherited by every child, so no signalfd).
class EpollLoop final : public Loop {
public:
    EpollLoop();
    ~EpollLoop() override;
    EpollLoop(const EpollLoop&) = delete;
    EpollLoop& operator=(const EpollLoop&) = delete;

    void post(Task task) override;
    TimerId postAfter(double seconds, Task task) override;
    TimerId repeat(double seconds, Task task) override;
    void cancel(TimerId id) override;
    bool onSignal(int signo, Task handler) override;
    void watchReadable(int fd, Task handler) override;
    void stopWatching(int fd) override;
    int run() override;
    void quit(int code) override;

private:
    struct Timer {
        double due;
        double interval; // 0 for a one-shot timer
        std::shared_ptr<Task> task;
    };

    TimerId startTimer(double seconds, bool once, Task task);
    int waitMilliseconds() const;
    void runPosted();
    void runDueTimers();
    void deliverSignals();

    int epoll_ = -1;
    int wake_ = -1;
    std::mutex postedMutex_;
    std::vector<Task> posted_;
    std::map<TimerId, Timer> timers_;
    TimerId nextId_ = 1;
    std::map<int, std::shared_ptr<Task>> watchers_;
    std::map<int, Task> signalHandlers_;
    bool quitting_ = false;
    int code_ = 0;
};

} // namespace owl
