/*
 * Runs tasks from Qt's event loop: posted ones, timers, signals and readable descriptors. context_
 * is the parent of the timers and notifiers and the receiver of their connections, so destroying
 * it also drops whatever is still pending. Signals come through SignalPipe, so their handlers run
 * as ordinary events and not inside a signal handler.
 */
#include "qt/QtLoop.h"

#include "linux/SignalPipe.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cmath>

namespace owl {

namespace {

int milliseconds(double seconds) {
    // NaN, infinity and negative times all become 0. The cap of 2.0e9 keeps the cast within int;
    // 0.25 gives 250.
    if (!std::isfinite(seconds) || seconds <= 0) {
        return 0;
    }
    return static_cast<int>(std::min(seconds * 1000.0, 2.0e9));
}

} // namespace

QtLoop::QtLoop() : context_(std::make_unique<QObject>()) {}

QtLoop::~QtLoop() = default;

void QtLoop::post(Task task) {
    // Queued, so the task never runs inside post itself.
    QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection);
}

Loop::TimerId QtLoop::startTimer(double seconds, bool once, Task task) {
    const TimerId id = nextId_++;
    auto* timer = new QTimer(context_.get());
    timer->setSingleShot(once);
    timer->setTimerType(once ? Qt::PreciseTimer : Qt::CoarseTimer);
    QObject::connect(timer, &QTimer::timeout, context_.get(), [this, id, once, task = std::move(task)] {
        if (once) {
            // Cancelled before the task runs, so the task sees its own timer as gone already. The
            // closure survives because cancel only schedules the deletion.
            cancel(id);
        }
        task();
    });
    timers_[id] = timer;
    timer->start(milliseconds(seconds));
    return id;
}

Loop::TimerId QtLoop::postAfter(double seconds, Task task) {
    return startTimer(seconds, true, std::move(task));
}

Loop::TimerId QtLoop::repeat(double seconds, Task task) {
    return startTimer(seconds, false, std::move(task));
}

void QtLoop::cancel(TimerId id) {
    auto found = timers_.find(id);
    if (found == timers_.end()) {
        return;
    }
    found->second->stop();
    // The call may come from this timer's own task, so the object must outlive it. Unknown or
    // finished ids were ignored above.
    found->second->deleteLater();
    timers_.erase(found);
}

bool QtLoop::onSignal(int signo, Task handler) {
    // One notifier serves all signals and is made on first use.
    if (signalNotifier_ == nullptr) {
        const int readEnd = SignalPipe::readEnd();
        if (readEnd < 0) {
            return false;
        }
        signalNotifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, context_.get());
        QObject::connect(signalNotifier_, &QSocketNotifier::activated, context_.get(),
                         [this] { deliverSignals(); });
    }
    // Stored before forwarding starts, so a signal that arrives at once finds its handler.
    signalHandlers_[signo] = std::move(handler);
    return SignalPipe::forward(signo);
}

void QtLoop::deliverSignals() {
    SignalPipe::drain([this](int signo) {
        auto found = signalHandlers_.find(signo);
        if (found != signalHandlers_.end()) {
            found->second();
        }
    });
}

void QtLoop::watchReadable(int fd, Task handler) {
    // Keeps one notifier per descriptor; a new handler replaces the old one.
    stopWatching(fd);
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, context_.get());
    QObject::connect(notifier, &QSocketNotifier::activated, context_.get(), std::move(handler));
    watchers_[fd] = notifier;
}

void QtLoop::stopWatching(int fd) {
    auto found = watchers_.find(fd);
    if (found == watchers_.end()) {
        return;
    }
    // Disabled at once, because the deletion waits for the event loop.
    found->second->setEnabled(false);
    found->second->deleteLater();
    watchers_.erase(found);
}

int QtLoop::run() {
    return QCoreApplication::exec();
}

void QtLoop::quit(int code) {
    // The code becomes run's return value; without a running loop this does nothing.
    QCoreApplication::exit(code);
}

} // namespace owl
