#include "linux/LocaleTime.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <ctime>

namespace owl {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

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
    std::tm local = localOf(wallSeconds);
    // The user's time style without touching the process-wide locale.
    locale_t user = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) {
        user = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    }
    if (user == static_cast<locale_t>(nullptr)) {
        char plain[16] = {};
        return std::string(plain, ::strftime(plain, sizeof plain, "%H:%M", &local));
    }
    const std::string format =
        shortTimeFormat(::nl_langinfo_l(T_FMT, user), ::nl_langinfo_l(T_FMT_AMPM, user));
    char text[128] = {};
    const std::size_t length = ::strftime_l(text, sizeof text, format.c_str(), &local, user);
    ::freelocale(user);
    return trimmed(std::string(text, length));
}

} // namespace owl
