#include "platform/linux/LinuxSensors.h"

#include "platform/linux/DrmDisplays.h"
#include "platform/linux/ProcBootTime.h"
#include "platform/linux/SysfsPower.h"
#include "platform/linux/SysfsThermal.h"

namespace owl {

LinuxSensors::LinuxSensors(std::string root) : root_(std::move(root)) {}

std::optional<PowerSources> LinuxSensors::powerSources() const {
    return sysfsPowerSources(root_);
}

double LinuxSensors::timeRemainingEstimate() const {
    return sysfsTimeRemaining(root_);
}

std::optional<PowerDictionary> LinuxSensors::smartBattery() const {
    return sysfsSmartBattery(root_);
}

int LinuxSensors::thermalState() const {
    return sysfsThermalState(root_);
}

std::optional<std::vector<Display>> LinuxSensors::displays() const {
    return drmDisplays(root_);
}

std::optional<double> LinuxSensors::bootTime() const {
    return procBootTime(root_);
}

} // namespace owl
