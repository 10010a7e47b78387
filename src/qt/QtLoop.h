#pragma once

#include "platform/Loop.h"

#include <QObject>

#include <map>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace owl {

// The Loop over Qt's event loop. Unix signals arrive through a socketpair written by the handler
// and read by a socket notifier on the main thread.
class QtLoop final : public Loop {
public:
    QtLoop();
    ~QtLoop() override;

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
    TimerId startTimer(double seconds, bool once, Task task);
    void deliverSignals();

    std::unique_ptr<QObject> context_;
    std::map<TimerId, QTimer*> timers_;
    TimerId nextId_ = 1;
    std::map<int, Task> signalHandlers_;
    QSocketNotifier* signalNotifier_ = nullptr;
    std::map<int, QSocketNotifier*> watchers_;
};

} // namespace owl
