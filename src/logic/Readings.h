#pragma once

namespace owl {

// The internal battery as the power sources report it.
struct BatteryReading {
    bool onBattery = false; // runs on its battery rather than external power
    int percent = 0;        // charge in whole percent; not clamped

    bool operator==(const BatteryReading&) const = default;
};

} // namespace owl
