/*
 * Gives the wall clock as seconds since the system_clock epoch and CLOCK_MONOTONIC as fractional
 * seconds; uptime() and the Linux layer's timers share monotonicSeconds().
 */
#include "linux/SystemClock.h"

#include <chrono>
#include <ctime>

namespace owl {

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double SystemClock::uptime() const {
    return monotonicSeconds();
}

double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

} // namespace owl
