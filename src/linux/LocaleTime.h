#pragma once

#include "platform/LocalTime.h"

namespace owl {

// Short local times in the time style of the user's locale (LC_TIME, LANG), read through the C
// library: the headless agent links no Qt.
class LocaleTime final : public LocalTime {
public:
    std::string shortTime(double wallSeconds) const override;
    WeekTime weekTime(double wallSeconds) const override;
};

// The locale's time format with the seconds taken out, the composite %T and %r spelled out first.
std::string shortTimeFormat(std::string format, const std::string& ampmFormat);

} // namespace owl
