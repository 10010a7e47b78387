/*
 * Turns successive lid readings into at most one event per closed stretch, and words that event
 * for the menu and the log. Between calls the tracker remembers just the start time and the
 * battery percentage at that moment. Each call keeps that memory, drops it, or turns it into an
 * event and clears it. Durations are differences of the times passed in, so calls must come in
 * time order.
 */
#include "app/AwayTracker.h"

#include "logic/Durations.h"
#include "ui/Copy.h"

namespace owl {

namespace {

// In seconds. A stretch of 59 s is dropped, one of exactly 60 s is reported.
constexpr double countsAfter = 60.0;

std::string batteryPart(int from, int to) {
    return ", battery " + std::to_string(from) + "% to " + std::to_string(to) + "%";
}

} // namespace

std::string AwayEvent::menuLine() const {
    const std::string duration = shownDuration(closedFor);
    if (onPower || !batteryFrom || !batteryTo) {
        return Copy::awayOnPower(duration);
    }
    return Copy::awayBattery(duration, *batteryFrom, *batteryTo);
}

std::string AwayEvent::logLine() const {
    const std::string closed = "closed " + shortDuration(closedFor);
    if (onPower) {
        return closed + ", on power";
    }
    if (!batteryFrom || !batteryTo) {
        return closed;
    }
    return closed + batteryPart(*batteryFrom, *batteryTo);
}

std::optional<AwayEvent> AwayTracker::track(std::optional<bool> lidClosed, bool sleepDisabled,
                                            bool reasonRecorded, const std::optional<BatteryReading>& battery,
                                            bool externalDisplay, double now) {
    if (!lidClosed) {
        reset();
        return std::nullopt;
    }
    // A stretch survives a turn-off decided during it, but none begins while not kept awake.
    if (!sleepDisabled && !(reasonRecorded && closedAt_)) {
        reset();
        return std::nullopt;
    }
    if (*lidClosed) {
        // An external display stops a stretch from beginning, but not one already begun. Later
        // closed polls leave the start untouched.
        if (!closedAt_ && !externalDisplay) {
            closedAt_ = now;
            batteryAtClose_ = battery ? std::optional<int>(battery->percent) : std::nullopt;
        }
        return std::nullopt;
    }
    if (!closedAt_ || now - *closedAt_ < countsAfter) {
        reset();
        return std::nullopt;
    }
    AwayEvent event;
    event.closedFor = now - *closedAt_;
    event.batteryFrom = batteryAtClose_;
    event.batteryTo = battery ? std::optional<int>(battery->percent) : std::nullopt;
    event.onPower = !battery || !battery->onBattery;
    reset();
    return event;
}

} // namespace owl
