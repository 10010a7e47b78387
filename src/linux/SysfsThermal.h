#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace owl {

// One trip point of a thermal zone: its type ("critical", "hot", "passive", "active") and
// temperature in millidegrees Celsius.
struct TripPoint {
    std::string type;
    std::int64_t milliC = 0;
};

// One thermal zone's temperature in millidegrees Celsius and its trip points.
struct ThermalZone {
    std::int64_t milliC = 0;
    std::vector<TripPoint> trips;
};

// The zone's state on the platform's scale, 0 nominal, 1 fair, 2 serious, 3 critical:
// a hot trip reached, or within 5 °C of a critical one, is critical; a passive trip reached
// (the kernel throttles there) is serious; an active trip reached (fans) or within 10 °C of a
// passive one is fair. A zone with no passive, hot or active trip is judged by fixed thresholds
// (80, 90, 100 °C) besides its critical trip. Trip points at or below 0 °C are placeholders.
int thermalStateOfZone(const ThermalZone& zone);

// The zones under root + "/sys/class/thermal" with a readable, plausible temperature (disabled
// zones and sensors that fail to answer are left out).
std::vector<ThermalZone> readThermalZones(const std::string& root);

// The worst state of all zones; nominal without zones.
int sysfsThermalState(const std::string& root);

// The same state, for asking again and again: which zones there are, whether they are enabled and
// their trip points change with hardware and drivers, not between polls, so they are read again
// once a minute; the temperatures every time. One thread at a time.
class ThermalReader {
public:
    explicit ThermalReader(std::string root);
    // monotonicNow: seconds on a clock that never goes back.
    int state(double monotonicNow);

private:
    struct Zone {
        std::string temp; // the temperature file
        std::vector<TripPoint> trips;
    };
    std::string root_;
    std::vector<Zone> zones_;
    std::optional<double> readAt_;
};

} // namespace owl
