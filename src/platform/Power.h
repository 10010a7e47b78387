#pragma once

#include "platform/PowerValue.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace owl {

// One online display.
struct Display {
    std::uint32_t id = 0;
    bool builtIn = false;
};

// The platform's power, heat and display sensors. Every call asks the system afresh; nothing is
// cached. Stateless, so any thread may call.
class PowerSensors {
public:
    virtual ~PowerSensors() = default;
    // The power-source descriptions in the system's order ("Type", "Is Present", "Current Capacity",
    // "Max Capacity", "Power Source State", ...); absent when the system gives no snapshot.
    virtual std::optional<PowerSources> powerSources() const = 0;
    // Seconds of battery left at the present rate: -1 while it cannot be computed, -2 on power.
    virtual double timeRemainingEstimate() const = 0;
    // The battery controller's properties ("InstantAmperage" mA, "Voltage" mV, "Temperature" in
    // hundredths of °C, "IsCharging"); absent when there is no battery controller.
    virtual std::optional<PowerDictionary> smartBattery() const = 0;
    // 0 nominal, 1 fair, 2 serious, 3 critical.
    virtual int thermalState() const = 0;
    // The online displays; absent when the list cannot be read.
    virtual std::optional<std::vector<Display>> displays() const = 0;
    // Seconds since 1970 at the last boot; absent when the system does not say.
    virtual std::optional<double> bootTime() const = 0;
};

} // namespace owl
