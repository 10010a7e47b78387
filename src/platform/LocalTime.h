#pragma once

#include <string>

namespace owl {

// Times of day as the user's locale writes them.
class LocalTime {
public:
    virtual ~LocalTime() = default;
    // The time of day of wallSeconds (seconds since 1970 UTC) in local time, short style, no date.
    virtual std::string shortTime(double wallSeconds) const = 0;
};

} // namespace owl
