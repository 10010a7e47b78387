/*
 * Answers questions on power, heat, displays and boot time from files under root_. The three
 * battery questions share one SupplySnapshot, which supplies() keeps for a quarter of a second,
 * and both fetching and reading it happen under lock_. The other questions go straight to their
 * own readers.
 */
#include "platform/linux/LinuxSensors.h"

#include "platform/linux/DrmDisplays.h"
#include "platform/linux/ProcBootTime.h"
#include "platform/linux/SysfsPower.h"
#include "platform/linux/SysfsThermal.h"

#include <ctime>

namespace owl {

LinuxSensors::LinuxSensors(std::string root) : root_(std::move(root)) {}

std::shared_ptr<const SupplySnapshot> LinuxSensors::supplies() const {
    // Far shorter than any poll's interval, far longer than one poll's questions take.
    constexpr double fresh = 0.25;
    // The monotonic clock keeps changes to the wall clock out of the snapshot's age.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const double seconds = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    const std::lock_guard guard(lock_);
    // A snapshot taken at 100.00 still serves at 100.20 and is replaced at 100.25. The time is
    // read before the lock, so a thread that had to wait can hold one earlier than suppliesAt_;
    // that also rebuilds.
    if (!supplies_ || seconds < suppliesAt_ || seconds - suppliesAt_ >= fresh) {
        supplies_ = std::make_shared<const SupplySnapshot>(root_);
        suppliesAt_ = seconds;
    }
    return supplies_;
}

std::optional<PowerSources> LinuxSensors::powerSources() const {
    // Fetched before the guard because supplies() takes lock_ itself. The shared pointer keeps
    // this snapshot alive if another thread replaces it in between.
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
    return sysfsThermalState(root_);
}

std::optional<std::vector<Display>> LinuxSensors::displays() const {
    return drmDisplays(root_);
}

std::optional<double> LinuxSensors::bootTime() const {
    return procBootTime(root_);
}

} // namespace owl
