/*
 * Turns raw platform readings into plain values, with a fixed answer or an absent one where a
 * reading is missing. The battery functions fetch a source list or a property dictionary and leave
 * the interpretation to shared parsers; the forecast combines both. The remaining readers each
 * reduce one sensor answer to a number or a flag.
 */
#include "system/Power.h"

#include "logic/Numbers.h"
#include "platform/Power.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace owl {

namespace {

const PowerValue* find(const PowerDictionary& properties, std::string_view key) {
    auto found = properties.find(key);
    return found == properties.end() ? nullptr : &found->second;
}

// A number's integer value (floats truncated); absent for anything else or out of range.
std::optional<std::int64_t> integerValue(const PowerValue* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const auto* i = std::get_if<std::int64_t>(value)) {
        return *i;
    }
    if (const auto* u = std::get_if<std::uint64_t>(value)) {
        // Anything above 2^63 - 1 would turn negative in the cast, so it reads as absent.
        if (*u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(*u);
    }
    if (const auto* d = std::get_if<double>(value)) {
        return truncatedInt64(*d);
    }
    return std::nullopt;
}

} // namespace

namespace Power {

std::optional<BatteryReading> battery(const PowerSensors& sensors) {
    const auto sources = sensors.powerSources();
    if (!sources) {
        return std::nullopt;
    }
    return batteryFromSources(*sources);
}

std::optional<SmartBattery> smartBattery(const PowerSensors& sensors) {
    const auto properties = sensors.smartBattery();
    if (!properties) {
        return std::nullopt;
    }
    SmartBattery smart;
    // Each property is looked up and converted on its own, so a missing one does not affect the
    // others; find returns null for it, which integerValue maps to absent.
    smart.amperage = registryInteger(find(*properties, "InstantAmperage"));
    smart.voltage = integerValue(find(*properties, "Voltage"));
    smart.temperatureC = registryTemperature(find(*properties, "Temperature"));
    if (const PowerValue* charging = find(*properties, "IsCharging")) {
        // Only a real boolean is taken; a number here leaves the field as it was initialised.
        if (const auto* flag = std::get_if<bool>(charging)) {
            smart.charging = *flag;
        }
    }
    return smart;
}

std::optional<Forecast> forecast(const PowerSensors& sensors) {
    const auto reading = battery(sensors);
    if (!reading) {
        return std::nullopt;
    }
    // The estimate is passed as a function, so the platform is asked for it only if makeForecast
    // calls it.
    return makeForecast(reading, smartBattery(sensors),
                        [&sensors] { return sensors.timeRemainingEstimate(); });
}

} // namespace Power

int thermalState(const PowerSensors& sensors) {
    // Values outside the range are pulled to its nearest end: 5 becomes 3 and -1 becomes 0.
    return std::clamp(sensors.thermalState(), 0, 3);
}

bool externalDisplayOn(const PowerSensors& sensors) {
    const auto displays = sensors.displays();
    if (!displays) {
        return false;
    }
    return std::any_of(displays->begin(), displays->end(), [](const Display& d) { return !d.builtIn; });
}

double bootTime(const PowerSensors& sensors) {
    const auto booted = sensors.bootTime();
    // NaN and infinity count as no answer, so callers can do arithmetic on the result.
    return booted && std::isfinite(*booted) ? *booted : 0.0;
}

} // namespace owl
