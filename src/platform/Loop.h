#pragma once

#include <cstdint>
#include <functional>

namespace owl {

// The main thread's event loop. Everything posted here runs on the main thread, one at a time.
class Loop {
public:
    using Task = std::function<void()>;
    using TimerId = std::uint64_t;

    virtual ~Loop() = default;

    // Runs task on the main thread soon; safe to call from any thread.
    virtual void post(Task task) = 0;
    // Runs task once on the main thread after seconds; cancel(id) before then drops it. Main thread only.
    virtual TimerId postAfter(double seconds, Task task) = 0;
    // Runs task every seconds on the main thread, also while a menu is open. Main thread only.
    virtual TimerId repeat(double seconds, Task task) = 0;
    // Stops a pending postAfter or a repeat; unknown or finished ids are ignored.
    virtual void cancel(TimerId id) = 0;
    // Delivers the Unix signal signo on the main thread instead of its default action; false if refused.
    virtual bool onSignal(int signo, Task handler) = 0;
    // Calls handler on the main thread whenever fd is readable, until the loop ends.
    virtual void watchReadable(int fd, Task handler) = 0;
    // Stops calling the handler of fd; safe from inside that handler. Unknown fds are ignored.
    virtual void stopWatching(int fd) = 0;
    // Runs the loop until quit; answers quit's code.
    virtual int run() = 0;
    // Ends run with code once the current task returns.
    virtual void quit(int code) = 0;
};

} // namespace owl
