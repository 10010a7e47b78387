#pragma once

#include "platform/Power.h"

#include <memory>
#include <mutex>
#include <string>

namespace owl {

class SupplySnapshot;
class ThermalReader;

// The power, heat and display sensors of a Linux machine, read from sysfs and /proc under root
// ("" for the real system, a fixture tree in tests).
class LinuxSensors final : public PowerSensors {
public:
    // fresh: how long one reading of the power supplies answers (a benchmark that polls
    // back to back shortens it, so each of its polls reads afresh as the app's do).
    explicit LinuxSensors(std::string root = "", double fresh = 0.25);
    ~LinuxSensors() override;

    std::optional<PowerSources> powerSources() const override;
    double timeRemainingEstimate() const override;
    std::optional<PowerDictionary> smartBattery() const override;
    int thermalState() const override;
    std::optional<std::vector<Display>> displays() const override;
    std::optional<double> bootTime() const override;

private:
    // The power supplies as read at most a moment ago: the battery, its controller and the time left
    // that one poll asks for come from one reading. Any thread.
    std::shared_ptr<const SupplySnapshot> supplies() const;

    std::string root_;
    mutable std::mutex lock_;
    mutable std::shared_ptr<const SupplySnapshot> supplies_;
    mutable double suppliesAt_ = 0;
    double fresh_;
    std::unique_ptr<ThermalReader> thermal_;
};

} // namespace owl
