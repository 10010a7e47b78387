#pragma once

namespace owl {

// Time as the core sees it; the core never asks the system clock itself.
class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock seconds since 1970-01-01 00:00 UTC.
    virtual double now() const = 0;
    // Seconds since boot, not counting time asleep.
    virtual double uptime() const = 0;
};

} // namespace owl
