#pragma once

#include "logic/Durations.h" // shortDuration: "1m" under two minutes, "45m", "2h", "2h 5m"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace owl {

// The local clock as the command shows times: now in seconds since 1970 and the zone's offset east
// of UTC in seconds.
struct LocalClock {
    std::int64_t now = 0;
    std::int64_t zoneOffset = 0;

    static LocalClock read();
};

// A time as "HH:MM" of the local clock, with the weekday before it ("Thu 09:30") when it is a day or
// more ahead. Times are whole seconds, truncated toward zero; one that is not finite or does not fit
// 64 bits reads "?".
std::string timeOfDay(double t, const LocalClock& clock);

// The locale's time format with the seconds taken out, the composite %T and %r spelled out first.
std::string shortTimeFormat(std::string format, const std::string& ampmFormat);

// A time of day (its hour and minute) as the user's locale writes a short time (LC_TIME): "09:30", or
// "9:30 AM" where the locale keeps a 12-hour clock.
std::string shortClockText(const std::tm& moment);

// A past time as "HH:MM:SS" when it fell on today's date, else "YYYY-MM-DD HH:MM:SS" (proleptic
// Gregorian). Whole seconds, and "?" for a time that cannot be one, as timeOfDay.
std::string pastStamp(double t, const LocalClock& clock);

// text made safe for a terminal: ill-formed UTF-8 becomes U+FFFD, and every control character (C0,
// DEL and C1) becomes "?", so names and reasons can never move the cursor or change colours.
std::string visibleText(std::string_view text);

} // namespace owl
