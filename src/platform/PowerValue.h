#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace owl {

// One value of a power-source or battery-controller dictionary. Integers keep their signedness
// because the battery controller reports a negative current as a huge unsigned number.
using PowerValue = std::variant<bool, std::int64_t, std::uint64_t, double, std::string>;

// A power-source description or battery-controller entry, keyed by the macOS property names
// ("Type", "Is Present", "Current Capacity", "InstantAmperage", ...).
using PowerDictionary = std::map<std::string, PowerValue, std::less<>>;

// Every power source the system reports, in its order.
using PowerSources = std::vector<PowerDictionary>;

} // namespace owl
