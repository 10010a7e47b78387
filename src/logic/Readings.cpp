/*
 * Decides when keeping awake must end and how its state is reported, purely from the values passed
 * in: the clock is an argument and nothing is remembered between calls. nextHotSince and
 * nextOfflineSince therefore take the previous start and return the new one, which has to be
 * carried from poll to poll for turnOffReason to measure a stretch. guardReason runs turnOffReason
 * on an altered copy, so both apply the same limits.
 */
#include "logic/Readings.h"

#include "base/Names.h"

#include <cmath>

namespace owl {

std::string_view reasonText(TurnOffReason reason) {
    switch (reason) {
    case TurnOffReason::timer:
        return "timer";
    case TurnOffReason::heat:
        return "heat";
    case TurnOffReason::battery:
        return "battery";
    case TurnOffReason::unplugged:
        return "unplugged";
    case TurnOffReason::offline:
        return "offline";
    case TurnOffReason::sessions:
        return "sessions";
    }
    return "unknown";
}

std::optional<TurnOffReason> turnOffReason(const Reading& r) {
    if (!r.awake)
        return std::nullopt;
    if (r.awakeUntil && r.now >= *r.awakeUntil)
        return TurnOffReason::timer;
    // A hot stretch must last longer than hotFor, but a battery exactly at hotBattery already
    // counts, with no waiting time.
    const bool hot = r.hotSince && r.now - *r.hotSince > Limits::hotFor;
    const bool warm = r.batteryTemperature && *r.batteryTemperature >= Limits::hotBattery;
    if (r.heatGuard && (hot || warm))
        return TurnOffReason::heat;
    const bool onBattery = r.battery && r.battery->onBattery;
    if (r.batteryGuard && onBattery && r.battery->percent <= Limits::batteryFloor)
        return TurnOffReason::battery;
    // Comes after the floor check, so with both guards on a low battery is reported as battery,
    // not unplugged.
    if (r.unpluggedGuard && onBattery)
        return TurnOffReason::unplugged;
    if (r.offlineGuard && r.offlineSince && r.now - *r.offlineSince > Limits::offlineFor)
        return TurnOffReason::offline;
    return std::nullopt;
}

std::optional<TurnOffReason> guardReason(const Reading& reading) {
    Reading switchedOn = reading;
    switchedOn.awake = true;
    // An expired timer left in the copy would answer first and hide the guards.
    switchedOn.awakeUntil.reset();
    return turnOffReason(switchedOn);
}

std::optional<double> nextHotSince(std::optional<double> hotSince, int thermalState, double now) {
    if (thermalState < 2)
        return std::nullopt;
    // The first start is kept: hot since 100 and polled at 160 stays 100, so the stretch can grow.
    return hotSince ? hotSince : now;
}

std::optional<double> nextOfflineSince(std::optional<double> offlineSince, std::optional<bool> online,
                                       double now) {
    if (online != false)
        return std::nullopt;
    return offlineSince ? offlineSince : now;
}

bool sessionsEnded(const std::optional<std::string>& via, bool hadHoldFiles, const std::vector<Hold>& alive) {
    return via == "cli" && hadHoldFiles && alive.empty();
}

bool markerExpired(const std::optional<EnabledMarker>& marker, double now) {
    if (!marker)
        return true;
    const double age = now - marker->at;
    return age < 0 || age >= Limits::freshFor;
}

bool leftOnAtLaunch(std::optional<bool> sleepDisabled, const std::optional<EnabledMarker>& marker,
                    std::optional<double> storedUntil, double now, double bootTime) {
    if (sleepDisabled != true || !marker)
        return false;
    if (storedUntil && *storedUntil > now)
        return false;
    // A command's setting from the current boot is left alone; any other marker, even one without
    // via, skips the boot check.
    if (marker->via == "cli")
        return marker->at < bootTime;
    return true;
}

std::optional<std::string> viaText(std::optional<bool> awake, const std::optional<EnabledMarker>& marker) {
    if (awake != true)
        return std::nullopt;
    // A marker with no recorded via is reported like a missing marker.
    if (marker && marker->via)
        return marker->via;
    return "outside";
}

std::optional<TimerChoice> pickedChoice(std::optional<bool> awake, std::optional<double> awakeUntil,
                                        const std::optional<PickedTimer>& picked) {
    if (awake != true)
        return std::nullopt;
    if (!awakeUntil)
        return TimerChoice::untilOff();
    // With a picked end of 7200, a running end of 7200.3 matches and 7200.5 does not.
    if (picked && std::fabs(picked->until - *awakeUntil) < 0.5)
        return TimerChoice::ofHours(picked->hours);
    return TimerChoice::other();
}

} // namespace owl
