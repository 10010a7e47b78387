#include "linux/LocaleTime.h"

#include <cmath>
#include <ctime>

namespace owl {

namespace {

// Times outside what a date can hold (a corrupt stored value) read as now rather than nonsense.
std::tm localOf(double wallSeconds) {
    constexpr double limit = 1e13;
    const std::time_t when = std::isfinite(wallSeconds) && std::fabs(wallSeconds) < limit
                                 ? static_cast<std::time_t>(std::floor(wallSeconds))
                                 : std::time(nullptr);
    std::tm local{};
    ::localtime_r(&when, &local);
    return local;
}

} // namespace

WeekTime LocaleTime::weekTime(double wallSeconds) const {
    const std::tm local = localOf(wallSeconds);
    return {local.tm_wday, local.tm_hour * 60 + local.tm_min};
}

std::string LocaleTime::shortTime(double wallSeconds) const {
    return shortClockText(localOf(wallSeconds));
}

} // namespace owl
