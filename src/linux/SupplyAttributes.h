#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace owl {

// The attributes of one power supply (a folder under /sys/class/power_supply, given with its
// trailing "/"). The kernel puts every property of a supply in its "uevent" file, so one read
// answers them all; where that file cannot be read or names no supply, each attribute is read from
// its own file when first asked for. The values are as the attribute files show them, trimmed.
class SupplyAttributes {
public:
    explicit SupplyAttributes(std::string folder);

    std::optional<std::string> get(std::string_view attribute) const;

private:
    std::string folder_;
    bool fromEvent_ = false;
    // From uevent, by attribute name; with files, what was read so far.
    mutable std::vector<std::pair<std::string, std::optional<std::string>>> known_;
};

// The properties a power supply's uevent text lists, as attribute name and value ("POWER_SUPPLY_
// CAPACITY=37" is "capacity", "37"); absent when the text names no supply (no POWER_SUPPLY_NAME).
std::optional<std::vector<std::pair<std::string, std::string>>> parseSupplyEvent(std::string_view text);

} // namespace owl
