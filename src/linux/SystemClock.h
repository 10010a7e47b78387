#pragma once

#include "platform/Clock.h"

namespace owl {

// The system's wall clock and its monotonic clock (which stands still while the machine sleeps).
class SystemClock final : public Clock {
public:
    double now() const override;
    double uptime() const override;
};

// Seconds on the monotonic clock, for timers and freshness inside the Linux layer.
double monotonicSeconds();

} // namespace owl
