#pragma once

#include "agent/TimeText.h"
#include "platform/LocalTime.h"

namespace owl {

// Short local times in the time style of the user's locale (LC_TIME, LANG), read through the C
// library: the headless agent links no Qt.
class LocaleTime final : public LocalTime {
public:
    std::string shortTime(double wallSeconds) const override;
    WeekTime weekTime(double wallSeconds) const override;
};

} // namespace owl
