#include "agent/TimeText.h"

#include "base/Text.h"
#include "base/Translation.h"
#include "logic/Numbers.h"

#include <cstdio>
#include <ctime>
#include <langinfo.h>
#include <locale.h>

namespace owl {

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

constexpr std::int64_t secondsPerDay = 86400;

// A moment of the local clock: the day since 1970-01-01 and the second within it.
struct LocalMoment {
    std::int64_t day = 0;
    std::int64_t second = 0;
};

// Rounds down where C++ division rounds toward zero, so times before 1970 fall on the right day:
// -1 by 86400 gives -1, not 0. by has to be positive.
std::int64_t floorDivide(std::int64_t value, std::int64_t by) {
    return value / by - (value % by < 0 ? 1 : 0);
}

std::int64_t floorRemainder(std::int64_t value, std::int64_t by) {
    const std::int64_t remainder = value % by;
    return remainder < 0 ? remainder + by : remainder;
}

// Splits before adding the zone, so no sum can overflow, whatever the time and offset.
LocalMoment localMoment(std::int64_t t, std::int64_t zoneOffset) {
    LocalMoment moment{floorDivide(t, secondsPerDay) + floorDivide(zoneOffset, secondsPerDay),
                       floorRemainder(t, secondsPerDay) + floorRemainder(zoneOffset, secondsPerDay)};
    // Both remainders are below a day, so one carry is enough. For t = -1 and an offset of 3600
    // the sum is day -1, second 89999, which becomes day 0, second 3599.
    if (moment.second >= secondsPerDay) {
        moment.second -= secondsPerDay;
        ++moment.day;
    }
    return moment;
}

// The date of a day since 1970-01-01 (days-to-civil, in whole-era steps of 400 years).
std::string dateText(std::int64_t days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDivide(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const std::int64_t month = shifted < 10 ? shifted + 3 : shifted - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day));
    return text;
}

} // namespace

LocalClock LocalClock::read() {
    LocalClock clock;
    const std::time_t now = std::time(nullptr);
    clock.now = static_cast<std::int64_t>(now);
    std::tm local{};
    // If the conversion fails the offset stays 0 and times are shown in UTC.
    if (::localtime_r(&now, &local) != nullptr) {
        clock.zoneOffset = local.tm_gmtoff;
    }
    return clock;
}

std::string timeOfDay(double t, const LocalClock& clock) {
    const auto whole = truncatedInt64(t);
    if (!whole) {
        return "?";
    }
    const LocalMoment moment = localMoment(*whole, clock.zoneOffset);
    std::string text;
    // A whole day ahead or more, the time alone would read as today's.
    if (static_cast<double>(*whole) - static_cast<double>(clock.now) >= secondsPerDay) {
        // 1970-01-01 was a Thursday.
        // TRANSLATORS: short weekdays, before a time of day a day or more ahead: "Thu 09:30".
        static constexpr const char* weekdays[] = {mark("Thu"), mark("Fri"), mark("Sat"), mark("Sun"),
                                                   mark("Mon"), mark("Tue"), mark("Wed")};
        const auto weekday = static_cast<std::size_t>((moment.day % 7 + 7) % 7);
        text.append(tr(weekdays[weekday])).append(" ");
    }
    std::tm hourMinute{};
    hourMinute.tm_hour = static_cast<int>(moment.second / 3600);
    hourMinute.tm_min = static_cast<int>(moment.second % 3600 / 60);
    return text + shortClockText(hourMinute);
}

std::string pastStamp(double t, const LocalClock& clock) {
    const auto whole = truncatedInt64(t);
    if (!whole) {
        return "?";
    }
    const LocalMoment moment = localMoment(*whole, clock.zoneOffset);
    std::string text;
    // Compares local dates, not elapsed time, so a moment two minutes ago still gets its date just
    // after midnight.
    if (moment.day != localMoment(clock.now, clock.zoneOffset).day) {
        text = dateText(moment.day) + " ";
    }
    char time[12];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", static_cast<int>(moment.second / 3600),
                  static_cast<int>(moment.second % 3600 / 60), static_cast<int>(moment.second % 60));
    return text + time;
}

std::string visibleText(std::string_view text) {
    // Has to come first: the test for C1 pairs below holds only in well-formed UTF-8.
    const std::string valid = utf8Lossy(text);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto c = static_cast<unsigned char>(valid[i]);
        // In well-formed UTF-8, C1 controls are exactly the pairs 0xC2 0x80..0x9F.
        if (c == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) <= 0x9F) {
            out += '?';
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            out += '?';
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string shortTimeFormat(std::string format, const std::string& ampmFormat) {
    replaceAll(format, "%r", ampmFormat.empty() ? "%I:%M:%S %p" : ampmFormat);
    replaceAll(format, "%T", "%H:%M:%S");
    // Some locales (the C locale among them) put seconds into their short style; a short time has none.
    for (const char* seconds : {":%S", ".%S", ",%S", "%S", ":%OS", "%OS"}) {
        replaceAll(format, seconds, "");
    }
    // A 12-hour clock's hour goes without its leading zero ("9:41 AM"), as desktops write it.
    replaceAll(format, "%I", "%-I");
    return format.empty() ? "%H:%M" : format;
}

std::string shortClockText(const std::tm& moment) {
    // The user's time style without touching the process-wide locale.
    locale_t user = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) {
        user = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    }
    if (user == static_cast<locale_t>(nullptr)) {
        char plain[16] = {};
        return std::string(plain, ::strftime(plain, sizeof plain, "%H:%M", &moment));
    }
    const std::string format =
        shortTimeFormat(::nl_langinfo_l(T_FMT, user), ::nl_langinfo_l(T_FMT_AMPM, user));
    char text[128] = {};
    const std::size_t length = ::strftime_l(text, sizeof text, format.c_str(), &moment, user);
    ::freelocale(user);
    const std::string made(text, length);
    const auto first = made.find_first_not_of(' ');
    return first == std::string::npos ? std::string()
                                      : made.substr(first, made.find_last_not_of(' ') - first + 1);
}

} // namespace owl
