#pragma once

#include "logic/PowerParsing.h"
#include "logic/Readings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace owl {

// What is known about the battery at one moment; absent when there is no internal battery reading.
struct Forecast {
    int percent = 0;
    bool onBattery = false;
    bool charging = false;                   // false when the battery controller does not say
    std::optional<std::int64_t> minutesLeft; // the system's estimate; only on battery
    std::optional<double> watts;             // drawn from the battery, one decimal; only while discharging
    std::optional<double> temperatureC;

    bool operator==(const Forecast&) const = default;
};

// The forecast of a battery reading and the controller's values. `estimate` gives the system's
// time-remaining estimate in seconds and is called only on battery.
std::optional<Forecast> makeForecast(const std::optional<BatteryReading>& battery,
                                     const std::optional<Power::SmartBattery>& smart,
                                     const std::function<double()>& estimate);

// The menu's battery line: "80% battery, about 2h 5m at this rate", "80% battery" or
// "On power, 100% battery"; absent without a forecast.
std::optional<std::string> forecastLine(const std::optional<Forecast>& forecast);

} // namespace owl
