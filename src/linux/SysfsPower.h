#pragma once

#include "platform/PowerValue.h"

#include <memory>
#include <optional>
#include <string>

namespace owl {

// Readers of root + "/sys/class/power_supply" that speak the macOS power-source vocabulary, so the
// portable parsers run unchanged. Each call reads the files afresh.

// One description per internal battery (a Battery supply that does not belong to a peripheral):
// "Type" "InternalBattery", "Name", "Is Present", "Current Capacity" and "Max Capacity" (the
// kernel's percent of 100, else energy or charge now of full), "Is Charging" and "Power Source
// State" ("AC Power" while a mains supply is online, else "Battery Power"). An attribute that is
// missing or malformed leaves its key out.
PowerSources sysfsPowerSources(const std::string& root);

// The first present internal battery as battery-controller properties: "InstantAmperage" in mA
// (negative while discharging), "Voltage" in mV, "Temperature" in hundredths of °C, "IsCharging";
// absent without such a battery.
std::optional<PowerDictionary> sysfsSmartBattery(const std::string& root);

// Seconds left on battery, computed as upower does: the energy (or charge) left in all internal
// batteries over the absolute drain rate. -2 on power, -1 when it cannot be computed.
double sysfsTimeRemaining(const std::string& root);

// One reading of the power_supply folder that answers the three questions above alike: the list
// and each supply's type and scope are read once, an attribute when first asked for. What one poll
// asks is answered from one snapshot, so each file is read once per poll.
class SupplySnapshot {
public:
    explicit SupplySnapshot(const std::string& root);
    ~SupplySnapshot();
    SupplySnapshot(const SupplySnapshot&) = delete;
    SupplySnapshot& operator=(const SupplySnapshot&) = delete;

    PowerSources powerSources() const;
    std::optional<PowerDictionary> smartBattery() const;
    double timeRemaining() const;

private:
    struct Supplies;
    std::unique_ptr<Supplies> supplies_;
};

} // namespace owl
