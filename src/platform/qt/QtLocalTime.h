#pragma once

#include "platform/LocalTime.h"

namespace owl {

// Times of day in the system locale's short format.
class QtLocalTime final : public LocalTime {
public:
    std::string shortTime(double wallSeconds) const override;
};

} // namespace owl
