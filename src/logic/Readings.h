#pragma once

#include "logic/Hold.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace owl {

// Why keeping awake ends. When several apply at once, the earlier case wins.
enum class TurnOffReason { timer, heat, battery, unplugged, offline, sessions };

// The case name ("timer", "heat", ...), as log lines and the before-sleep script see it.
std::string_view reasonText(TurnOffReason reason);

// The internal battery as the power sources report it.
struct BatteryReading {
    bool onBattery = false; // runs on its battery rather than external power
    int percent = 0;        // charge in whole percent; not clamped

    bool operator==(const BatteryReading&) const = default;
};

// One snapshot of everything the turn-off decision looks at.
struct Reading {
    bool awake = false;
    std::optional<double> awakeUntil; // end of the running timer
    double now = 0;
    std::optional<BatteryReading> battery;
    std::optional<double> hotSince; // start of the current serious-or-worse thermal stretch
    std::optional<double> batteryTemperature;
    bool batteryGuard = false;
    bool heatGuard = false;
    bool unpluggedGuard = false;
    std::optional<double> offlineSince; // start of the current stretch without network
    bool offlineGuard = false;
};

// Who switched keeping awake on, and when. `via` is "app" or "cli"; absent when not recorded.
struct EnabledMarker {
    double at = 0;
    std::optional<std::string> via;

    bool operator==(const EnabledMarker&) const = default;
};

// The duration the menu shows as picked.
struct TimerChoice {
    enum class Kind { hours, untilOff, other };
    Kind kind = Kind::other;
    int hours = 0; // only for Kind::hours

    static TimerChoice ofHours(int hours) { return {Kind::hours, hours}; }
    static TimerChoice untilOff() { return {Kind::untilOff, 0}; }
    static TimerChoice other() { return {Kind::other, 0}; }
    bool operator==(const TimerChoice&) const = default;
};

// The last timer the menu set.
struct PickedTimer {
    int hours = 0;
    double until = 0;

    bool operator==(const PickedTimer&) const = default;
};

// Whether keeping awake must end now, and why; the timer first, then heat, battery, unplugged, offline.
std::optional<TurnOffReason> turnOffReason(const Reading& reading);

// Whether a guard would end keeping awake straight away if it were switched on now.
std::optional<TurnOffReason> guardReason(const Reading& reading);

// Thermal state: 0 nominal, 1 fair, 2 serious, 3 critical. The stretch ends at the first calmer poll.
std::optional<double> nextHotSince(std::optional<double> hotSince, int thermalState, double now);

// An absent network state ends the stretch just like a reachable one.
std::optional<double> nextOfflineSince(std::optional<double> offlineSince, std::optional<bool> online,
                                       double now);

// The command's sessions ended in this poll: it switched keeping awake on, hold files were read,
// and none is still alive.
bool sessionsEnded(const std::optional<std::string>& via, bool hadHoldFiles, const std::vector<Hold>& alive);

// The marker may be removed: absent, dated in the future, or at least the fresh time old.
bool markerExpired(const std::optional<EnabledMarker>& marker, double now);

// Normal sleep must be restored at launch: sleep is disabled under a marker this app recorded, no
// stored timer is still running, and a setting the command made predates this boot.
bool leftOnAtLaunch(std::optional<bool> sleepDisabled, const std::optional<EnabledMarker>& marker,
                    std::optional<double> storedUntil, double now, double bootTime);

// Who keeps the machine awake, for the status file: the marker's via, else "outside".
std::optional<std::string> viaText(std::optional<bool> awake, const std::optional<EnabledMarker>& marker);

// The menu's picked duration; a timer within half a second of the picked one counts as picked.
std::optional<TimerChoice> pickedChoice(std::optional<bool> awake, std::optional<double> awakeUntil,
                                        const std::optional<PickedTimer>& picked);

} // namespace owl
