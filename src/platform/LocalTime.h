#pragma once

#include <string>

namespace owl {

// A moment's place in the local week.
struct WeekTime {
    int weekday = 0;     // 0 Sunday … 6 Saturday
    int minuteOfDay = 0; // 0 … 1439

    bool operator==(const WeekTime&) const = default;
};

// Times of day as the user's locale writes them.
class LocalTime {
public:
    virtual ~LocalTime() = default;
    // The time of day of wallSeconds (seconds since 1970 UTC) in local time, short style, no date.
    virtual std::string shortTime(double wallSeconds) const = 0;
    // The weekday and the minute of the day of wallSeconds in local time.
    virtual WeekTime weekTime(double wallSeconds) const = 0;
};

} // namespace owl
