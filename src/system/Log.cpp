/*
 * Writes each message to one process-wide log file, then passes it to an optional observer.
 */
#include "system/Log.h"

#include "base/Paths.h"

#include <mutex>

namespace owl {

namespace {

std::mutex& observerMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(std::string_view)>& observerSlot() {
    static std::function<void(std::string_view)> observer;
    return observer;
}
} // namespace

void log(std::string_view message) {
    static const LogFile file(Paths::log(), true);
    file.write(message, std::chrono::system_clock::now());
    if (auto& observer = observerSlot()) {
        // The lock is held during the call, so an observer must neither log nor replace itself:
        // both would take this mutex again.
        std::lock_guard lock(observerMutex());
        observer(message);
    }
}

void setLogObserver(std::function<void(std::string_view message)> observer) {
    std::lock_guard lock(observerMutex());
    observerSlot() = std::move(observer);
}

} // namespace owl
