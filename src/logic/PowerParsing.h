#pragma once

#include "logic/Readings.h"
#include "platform/PowerValue.h"

#include <cstdint>
#include <optional>

namespace owl {

namespace Power {

// Values of the battery controller's registry entry; each may be missing on its own.
struct SmartBattery {
    std::optional<std::int64_t> amperage; // milliamperes, negative while discharging
    std::optional<std::int64_t> voltage;  // millivolts
    std::optional<double> temperatureC;   // degrees Celsius
    std::optional<bool> charging;         // the battery is being charged

    bool operator==(const SmartBattery&) const = default;
};

} // namespace Power

// The internal battery from the power-source descriptions: the first present "InternalBattery"
// with a usable capacity.
std::optional<BatteryReading> batteryFromSources(const PowerSources& sources);

// A registry integer read as signed 64 bits, so a huge unsigned current becomes the negative one it
// stands for. Floats round halves away from zero. `value` is null when the property is missing.
std::optional<std::int64_t> registryInteger(const PowerValue* value);

// A registry temperature in hundredths of a degree Celsius, as degrees.
std::optional<double> registryTemperature(const PowerValue* value);

// Whole minutes of the system's time-remaining estimate; absent while it calculates (-1), on power
// (-2), and for anything that is not a usable number of seconds.
std::optional<std::int64_t> minutesFromEstimate(double seconds);

// Watts drawn from a discharging battery, one decimal; absent while charging, idle or unknown.
std::optional<double> dischargeWatts(std::optional<std::int64_t> amperage,
                                     std::optional<std::int64_t> voltage);

} // namespace owl
