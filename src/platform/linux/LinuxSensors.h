#pragma once

#include "platform/Power.h"

#include <string>

namespace owl {

// The power, heat and display sensors of a Linux machine, read from sysfs and /proc under root
// ("" for the real system, a fixture tree in tests).
class LinuxSensors final : public PowerSensors {
public:
    explicit LinuxSensors(std::string root = "");

    std::optional<PowerSources> powerSources() const override;
    double timeRemainingEstimate() const override;
    std::optional<PowerDictionary> smartBattery() const override;
    int thermalState() const override;
    std::optional<std::vector<Display>> displays() const override;
    std::optional<double> bootTime() const override;

private:
    std::string root_;
};

} // namespace owl
