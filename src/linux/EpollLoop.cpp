/*
 * Runs an event loop on one thread over epoll. Each turn of run sleeps until a descriptor is ready
 * or the nearest timer is due, then serves descriptors, posted tasks and due timers in that order,
 * unless a quit cuts it short. Tasks may be posted from other threads, so posted_ is guarded by
 * postedMutex_; timers, watchers and signal handlers have no lock and belong to the loop's thread.
 */
#include "linux/EpollLoop.h"

#include "linux/SignalPipe.h"
#include "linux/SystemClock.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <ctime>
#include <iterator>
#include <stdexcept>

namespace owl {

namespace {

// NaN, infinite and negative delays become 0. The cap of 2,000,000 s is 2,000,000,000 ms, which
// still fits the int that epoll_wait takes.
double delay(double seconds) {
    return std::isfinite(seconds) && seconds > 0 ? std::min(seconds, 2.0e6) : 0;
}

bool addReadable(int epoll, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    return ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

} // namespace

EpollLoop::EpollLoop()
    : epoll_(::epoll_create1(EPOLL_CLOEXEC)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (epoll_ < 0 || wake_ < 0 || !addReadable(epoll_, wake_)) {
        throw std::runtime_error("event loop: no epoll or eventfd");
    }
}

EpollLoop::~EpollLoop() {
    ::close(wake_);
    ::close(epoll_);
}

void EpollLoop::post(Task task) {
    {
        const std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(task));
    }
    // Written after the task is queued, so a loop that worked out its timeout just before the push
    // still wakes up.
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
}

Loop::TimerId EpollLoop::startTimer(double seconds, bool once, Task task) {
    const TimerId id = nextId_++;
    const double wait = delay(seconds);
    // A repeat of 0 s would spin; the Qt loop's repeat has the same millisecond floor.
    const double interval = once ? 0 : std::max(wait, 0.001);
    timers_[id] = Timer{monotonicSeconds() + wait, interval, std::make_shared<Task>(std::move(task))};
    return id;
}

Loop::TimerId EpollLoop::postAfter(double seconds, Task task) {
    return startTimer(seconds, true, std::move(task));
}

Loop::TimerId EpollLoop::repeat(double seconds, Task task) {
    return startTimer(seconds, false, std::move(task));
}

void EpollLoop::cancel(TimerId id) {
    timers_.erase(id);
}

bool EpollLoop::onSignal(int signo, Task handler) {
    const int signals = SignalPipe::readEnd();
    if (signals < 0) {
        return false;
    }
    // One loop per process owns the signals; a second one takes them over.
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, signals, nullptr);
    if (!addReadable(epoll_, signals)) {
        return false;
    }
    signalHandlers_[signo] = std::move(handler);
    return SignalPipe::forward(signo);
}

void EpollLoop::watchReadable(int fd, Task handler) {
    // Drops an earlier handler first, since epoll refuses to add a descriptor it already holds.
    stopWatching(fd);
    if (!addReadable(epoll_, fd)) {
        return;
    }
    watchers_[fd] = std::make_shared<Task>(std::move(handler));
}

void EpollLoop::stopWatching(int fd) {
    if (watchers_.erase(fd) > 0) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    }
}

// Call with postedMutex_ held, as it reads posted_. The -1 means no time limit; a post still ends
// that wait through wake_.
int EpollLoop::waitMilliseconds() const {
    if (!posted_.empty()) {
        return 0;
    }
    if (timers_.empty()) {
        return -1;
    }
    double nearest = timers_.begin()->second.due;
    for (const auto& [id, timer] : timers_) {
        nearest = std::min(nearest, timer.due);
    }
    // Rounded up, so a timer is never found a hair early and waited for twice.
    const double ms = std::ceil((nearest - monotonicSeconds()) * 1000.0);
    // A timer 0.4 ms away waits 1 ms, an overdue one 0.
    return ms <= 0 ? 0 : static_cast<int>(std::min(ms, double(INT_MAX)));
}

void EpollLoop::runPosted() {
    // Emptied before the swap: a post landing between the two costs one idle turn, whereas the
    // other order could lose its wake-up.
    std::uint64_t count = 0;
    (void)!::read(wake_, &count, sizeof count);
    std::vector<Task> tasks;
    {
        const std::lock_guard lock(postedMutex_);
        // Taken out in one go so the tasks run without the lock and may post; what they post runs
        // next turn.
        tasks.swap(posted_);
    }
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (quitting_) {
            // What a quit cut off waits for the next run, ahead of anything posted since.
            const std::lock_guard lock(postedMutex_);
            posted_.insert(posted_.begin(), std::make_move_iterator(tasks.begin() + long(i)),
                           std::make_move_iterator(tasks.end()));
            return;
        }
        tasks[i]();
    }
}

void EpollLoop::runDueTimers() {
    const double now = monotonicSeconds();
    // Ids rather than iterators, because a task may cancel other timers. Sorting puts equal due
    // times in order of creation.
    std::vector<std::pair<double, TimerId>> due;
    for (const auto& [id, timer] : timers_) {
        if (timer.due <= now) {
            due.emplace_back(timer.due, id);
        }
    }
    std::sort(due.begin(), due.end());
    for (const auto& [when, id] : due) {
        // An earlier task may have cancelled this one.
        auto found = timers_.find(id);
        if (quitting_ || found == timers_.end()) {
            continue;
        }
        // This second owner keeps the task alive while it runs, even if it cancels its own timer.
        const std::shared_ptr<Task> task = found->second.task;
        if (found->second.interval == 0) {
            timers_.erase(found);
        } else {
            Timer& timer = found->second;
            // Counted from the due time, so small delays do not add up: with a 1 s interval due at
            // 10.0, a run at 10.2 leads to 11.0, but one at 11.5 leads to 12.5.
            timer.due += timer.interval;
            // Missed turns (a stopped process, a slow task) are skipped, not run in a burst.
            if (timer.due <= now) {
                timer.due = now + timer.interval;
            }
        }
        (*task)();
    }
}

void EpollLoop::deliverSignals() {
    SignalPipe::drain([this](int signo) {
        auto found = signalHandlers_.find(signo);
        if (found != signalHandlers_.end() && !quitting_) {
            found->second();
        }
    });
}

int EpollLoop::run() {
    // Cleared on entry so that a loop that has quit can run again.
    quitting_ = false;
    constexpr int batch = 16;
    epoll_event events[batch];
    while (!quitting_) {
        int wait = 0;
        {
            const std::lock_guard lock(postedMutex_);
            wait = waitMilliseconds();
        }
        const int ready = ::epoll_wait(epoll_, events, batch, wait);
        // An interrupted wait leaves ready at -1, which skips the descriptors but still runs
        // posted tasks and timers.
        if (ready < 0 && errno != EINTR) {
            return 1;
        }
        for (int i = 0; i < ready && !quitting_; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wake_) {
                continue; // the posted tasks run below, every turn
            }
            if (fd == SignalPipe::readEnd()) {
                deliverSignals();
                continue;
            }
            // Looked up at delivery: an earlier handler of this batch may have stopped it.
            auto found = watchers_.find(fd);
            if (found != watchers_.end()) {
                const std::shared_ptr<Task> handler = found->second;
                (*handler)();
            }
        }
        if (!quitting_) {
            runPosted();
        }
        if (!quitting_) {
            runDueTimers();
        }
    }
    return code_;
}

// Only sets the flag and does not wake epoll_wait, so call it from a task or handler on the loop's
// thread; that task still runs to its end.
void EpollLoop::quit(int code) {
    code_ = code;
    quitting_ = true;
}

} // namespace owl
