#pragma once

#include "logic/Readings.h"

#include <optional>
#include <string>

namespace owl {

// One finished lid-closed stretch.
struct AwayEvent {
    double closedFor = 0;
    std::optional<int> batteryFrom;
    std::optional<int> batteryTo;
    bool onPower = false; // also true without a battery reading

    bool operator==(const AwayEvent&) const = default;

    // "Lid closed 2h, battery 80% to 64%", or "Lid closed 2h, on power" when a battery value is missing.
    std::string menuLine() const;
    // "closed 2h, battery 80% to 64%", "closed 2h, on power", or "closed 2h" without the battery part.
    std::string logLine() const;
};

// Follows lid-closed stretches while keeping awake, one applied poll at a time.
class AwayTracker {
public:
    // Answers the stretch that has just ended and lasted at least a minute.
    std::optional<AwayEvent> track(std::optional<bool> lidClosed, bool sleepDisabled, bool reasonRecorded,
                                   const std::optional<BatteryReading>& battery, bool externalDisplay,
                                   double now);

private:
    void reset() {
        closedAt_.reset();
        batteryAtClose_.reset();
    }

    std::optional<double> closedAt_;
    std::optional<int> batteryAtClose_;
};

} // namespace owl
