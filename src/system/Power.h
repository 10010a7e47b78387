#pragma once

#include "logic/Forecast.h"
#include "logic/PowerParsing.h"
#include "logic/Readings.h"

#include <optional>

namespace owl {

class PowerSensors;

// Readers of the power state: each asks the platform once, lets the portable parsers interpret the
// answer and returns a plain value. Nothing is kept between calls; any thread may call.
namespace Power {

// The internal battery; absent without one.
std::optional<BatteryReading> battery(const PowerSensors& sensors);

// The battery controller's current, voltage, temperature and charging flag; absent without a
// controller, single values absent on their own when missing or of the wrong type.
std::optional<SmartBattery> smartBattery(const PowerSensors& sensors);

// The battery forecast; absent without a battery reading. The time-remaining estimate is asked for
// only on battery.
std::optional<Forecast> forecast(const PowerSensors& sensors);

} // namespace Power

// The thermal state: 0 nominal, 1 fair, 2 serious, 3 critical.
int thermalState(const PowerSensors& sensors);

// True when an online display is not built in; false when none is, or the list cannot be read.
bool externalDisplayOn(const PowerSensors& sensors);

// Seconds since 1970 at the last boot; 0 when the system does not say.
double bootTime(const PowerSensors& sensors);

} // namespace owl
