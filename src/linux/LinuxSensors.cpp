/*
 * Answers sensor queries from files under root_. The battery queries share one supply snapshot,
 * which supplies() replaces once it is fresh_ seconds old; lock_ guards that cache, reads through
 * a snapshot and the thermal reader.
 */
#include "linux/LinuxSensors.h"

#include "linux/DrmDisplays.h"
#include "linux/ProcBootTime.h"
#include "linux/SysfsPower.h"
#include "linux/SysfsThermal.h"
#include "linux/SystemClock.h"

#include <ctime>

namespace owl {

LinuxSensors::LinuxSensors(std::string root, double fresh)
    : root_(std::move(root)), fresh_(fresh), thermal_(std::make_unique<ThermalReader>(root_)) {}

// Defined here because unique_ptr needs the complete ThermalReader to delete it.
LinuxSensors::~LinuxSensors() = default;

std::shared_ptr<const SupplySnapshot> LinuxSensors::supplies() const {
    const double seconds = monotonicSeconds();
    const std::lock_guard guard(lock_);
    // With fresh_ at 0.25, a reading from 10.0 serves 10.2 but not 10.25. The time is taken before
    // the lock, so a thread that waited may hold one earlier than suppliesAt_.
    if (!supplies_ || seconds < suppliesAt_ || seconds - suppliesAt_ >= fresh_) {
        supplies_ = std::make_shared<const SupplySnapshot>(root_);
        suppliesAt_ = seconds;
    }
    return supplies_;
}

std::optional<PowerSources> LinuxSensors::powerSources() const {
    // supplies() takes lock_ itself, so it must run before the guard.
    const auto snapshot = supplies();
    const std::lock_guard guard(lock_); // a snapshot reads its attributes lazily
    return snapshot->powerSources();
}

double LinuxSensors::timeRemainingEstimate() const {
    const auto snapshot = supplies();
    const std::lock_guard guard(lock_);
    return snapshot->timeRemaining();
}

std::optional<PowerDictionary> LinuxSensors::smartBattery() const {
    const auto snapshot = supplies();
    const std::lock_guard guard(lock_);
    return snapshot->smartBattery();
}

int LinuxSensors::thermalState() const {
    const std::lock_guard guard(lock_);
    return thermal_->state(monotonicSeconds());
}

std::optional<std::vector<Display>> LinuxSensors::displays() const {
    return drmDisplays(root_);
}

std::optional<double> LinuxSensors::bootTime() const {
    return procBootTime(root_);
}

} // namespace owl
