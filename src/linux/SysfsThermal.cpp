/*
 * Turns the temperatures the kernel publishes for its thermal zones into one state from 0 to 3,
 * the highest that any zone reaches. Each zone's files are first read into a layout of temperature
 * path and trip points, then the temperature is read and checked, then thermalStateOfZone()
 * compares it with the trips. sysfsThermalState() goes through all of this on every call, while
 * ThermalReader keeps the layout between calls and reads only the temperatures anew.
 */
#include "linux/SysfsThermal.h"

#include "linux/SysfsFiles.h"

#include <algorithm>
#include <optional>

namespace owl {

namespace {

constexpr std::int64_t degrees = 1000;

// Readings outside this range come from sensors that report sentinels, not temperatures.
constexpr std::int64_t coldest = -60 * degrees;
constexpr std::int64_t hottest = 200 * degrees;

int fixedThresholds(std::int64_t t) {
    if (t >= 100 * degrees) {
        return 3;
    }
    if (t >= 90 * degrees) {
        return 2;
    }
    return t >= 80 * degrees ? 1 : 0;
}

} // namespace

// Trips can only raise the state, so their order does not matter. At 92 °C a passive trip at 100
// °C gives 1, since 92000 is at least 100000 - 10000; a critical trip at 105 °C gives 3 from 100
// °C on.
int thermalStateOfZone(const ThermalZone& zone) {
    const std::int64_t t = zone.milliC;
    int state = 0;
    bool guided = false;
    for (const TripPoint& trip : zone.trips) {
        // Skipping before guided is set leaves a zone with nothing but such trips to the fixed
        // thresholds.
        if (trip.milliC <= 0) {
            continue;
        }
        if (trip.type == "critical") {
            if (t >= trip.milliC - 5 * degrees) {
                state = std::max(state, 3);
            }
        } else if (trip.type == "hot") {
            guided = true;
            if (t >= trip.milliC) {
                state = std::max(state, 3);
            }
        } else if (trip.type == "passive") {
            guided = true;
            if (t >= trip.milliC) {
                state = std::max(state, 2);
            } else if (t >= trip.milliC - 10 * degrees) {
                state = std::max(state, 1);
            }
        } else if (trip.type == "active") {
            guided = true;
            if (t >= trip.milliC) {
                state = std::max(state, 1);
            }
        }
    }
    // A critical trip alone does not set guided: at 85 °C with critical at 110 °C the loop leaves
    // 0 and the fixed thresholds give 1.
    return guided ? state : std::max(state, fixedThresholds(t));
}

namespace {

struct ZoneFiles {
    std::string temp;
    std::vector<TripPoint> trips;
};

// The enabled zones under root and their trip points; their temperatures are left to the caller.
std::vector<ZoneFiles> readZoneLayout(const std::string& root) {
    const std::string folder = root + "/sys/class/thermal/";
    std::vector<ZoneFiles> zones;
    for (const std::string& name : sysfs::entries(folder)) {
        if (name.rfind("thermal_zone", 0) != 0) {
            continue;
        }
        const std::string zonePath = folder + name + "/";
        if (sysfs::readText(zonePath + "mode") == "disabled") {
            continue;
        }
        ZoneFiles zone{zonePath + "temp", {}};
        // Trip points are numbered from 0 without gaps.
        for (int i = 0;; ++i) {
            const std::string trip = zonePath + "trip_point_" + std::to_string(i) + "_";
            auto type = sysfs::readText(trip + "type");
            if (!type) {
                break;
            }
            // An unreadable temperature drops this trip alone; only a missing type ends the
            // numbering.
            if (const auto tripTemp = sysfs::readInteger(trip + "temp")) {
                zone.trips.push_back({std::move(*type), *tripTemp});
            }
        }
        zones.push_back(std::move(zone));
    }
    return zones;
}

// The zone with its temperature now; absent for a sensor that fails to answer or reports a sentinel.
std::optional<ThermalZone> withTemperature(const std::string& tempFile, const std::vector<TripPoint>& trips) {
    const auto temp = sysfs::readInteger(tempFile);
    if (!temp || *temp < coldest || *temp > hottest) {
        return std::nullopt;
    }
    return ThermalZone{*temp, trips};
}

} // namespace

std::vector<ThermalZone> readThermalZones(const std::string& root) {
    std::vector<ThermalZone> zones;
    for (const ZoneFiles& files : readZoneLayout(root)) {
        if (auto zone = withTemperature(files.temp, files.trips)) {
            zones.push_back(std::move(*zone));
        }
    }
    return zones;
}

ThermalReader::ThermalReader(std::string root) : root_(std::move(root)) {}

int ThermalReader::state(double monotonicNow) {
    constexpr double layoutFor = 60;
    // A layout read at 100 s serves until just before 160 s. A clock that went back forces a new
    // read, since the age would otherwise be negative and the layout kept too long.
    if (!readAt_ || monotonicNow < *readAt_ || monotonicNow - *readAt_ >= layoutFor) {
        zones_.clear();
        for (ZoneFiles& files : readZoneLayout(root_)) {
            zones_.push_back({std::move(files.temp), std::move(files.trips)});
        }
        readAt_ = monotonicNow;
    }
    int worst = 0;
    for (const Zone& each : zones_) {
        if (const auto zone = withTemperature(each.temp, each.trips)) {
            worst = std::max(worst, thermalStateOfZone(*zone));
        }
    }
    return worst;
}

int sysfsThermalState(const std::string& root) {
    int worst = 0;
    for (const ThermalZone& zone : readThermalZones(root)) {
        worst = std::max(worst, thermalStateOfZone(zone));
    }
    return worst;
}

} // namespace owl
