#include "linux/SysfsPower.h"

#include "linux/SupplyAttributes.h"
#include "linux/SysfsFiles.h"
#include "logic/Numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace owl {

namespace {

using Number = std::optional<std::int64_t>;

// One supply under power_supply/, its attributes read in one go from uevent where the kernel offers
// it, and kept for this one reading only. Units are the kernel's: µWh, µAh, µW, µA, µV, tenths of °C.
class Supply {
public:
    Supply(std::string name, SupplyAttributes attributes, std::string type)
        : name_(std::move(name)), attributes_(std::move(attributes)), type_(std::move(type)),
          scope_(attributes_.get("scope")) {}

    const std::string& name() const { return name_; }

    std::optional<std::string> text(std::string_view attribute) const { return attributes_.get(attribute); }

    Number number(std::string_view attribute) const {
        const auto value = text(attribute);
        return value ? sysfs::parseInteger(*value) : std::nullopt;
    }

    // Amounts that cannot be negative; a negative one is garbage.
    Number amount(std::string_view attribute) const {
        const Number value = number(attribute);
        return value && *value >= 0 ? value : std::nullopt;
    }

    std::optional<std::string> status() const {
        auto value = text("status");
        return value == "Unknown" ? std::nullopt : value;
    }

    // A Battery supply of the machine itself, not a mouse's or a headset's.
    bool internalBattery() const { return type_ == "Battery" && scope_ != "Device"; }
    bool isPresent() const { return number("present").value_or(1) != 0; }
    // Mains, USB and the like feed the machine while online; absent for other supplies.
    std::optional<bool> feeding() const {
        if (type_ == "Battery" || scope_ == "Device") {
            return std::nullopt;
        }
        const Number online = number("online");
        return online ? std::optional<bool>(*online != 0) : std::nullopt;
    }

private:
    std::string name_;
    SupplyAttributes attributes_;
    std::string type_;
    std::optional<std::string> scope_;
};

std::vector<Supply> readSupplies(const std::string& root) {
    const std::string folder = root + "/sys/class/power_supply/";
    std::vector<Supply> supplies;
    for (const std::string& name : sysfs::entries(folder)) {
        SupplyAttributes attributes(folder + name + "/");
        if (auto type = attributes.get("type")) {
            supplies.emplace_back(name, std::move(attributes), std::move(*type));
        }
    }
    return supplies;
}

// True on battery, false on power, absent when nothing says. A mains supply's online flag is the
// best witness; only without one does the battery's own status decide.
std::optional<bool> onBattery(const std::vector<Supply>& supplies, const Supply* battery) {
    bool anyFeeder = false;
    for (const Supply& s : supplies) {
        if (const auto feeding = s.feeding()) {
            if (*feeding) {
                return false;
            }
            anyFeeder = true;
        }
    }
    if (anyFeeder) {
        return true;
    }
    const auto status = battery != nullptr ? battery->status() : std::nullopt;
    if (!status) {
        return std::nullopt;
    }
    return *status == "Discharging";
}

std::optional<bool> charging(const Supply& battery) {
    const auto status = battery.status();
    if (!status) {
        return std::nullopt;
    }
    return *status == "Charging";
}

PowerDictionary describe(const Supply& battery, std::optional<bool> onBatteryNow) {
    PowerDictionary d;
    d["Type"] = std::string("InternalBattery");
    d["Name"] = battery.name();
    if (const Number present = battery.number("present")) {
        d["Is Present"] = *present != 0;
    }
    std::optional<std::pair<std::int64_t, std::int64_t>> level;
    if (const Number capacity = battery.amount("capacity")) {
        level = {*capacity, 100};
    } else if (const Number energy = battery.amount("energy_now"), full = battery.amount("energy_full");
               energy && full) {
        level = {*energy, *full};
    } else if (const Number charge = battery.amount("charge_now"), full = battery.amount("charge_full");
               charge && full) {
        level = {*charge, *full};
    }
    if (level) {
        d["Current Capacity"] = level->first;
        d["Max Capacity"] = level->second;
    }
    if (const auto isCharging = charging(battery)) {
        d["Is Charging"] = *isCharging;
    }
    if (onBatteryNow) {
        d["Power Source State"] = std::string(*onBatteryNow ? "Battery Power" : "AC Power");
    }
    return d;
}

std::vector<const Supply*> presentBatteries(const std::vector<Supply>& supplies) {
    std::vector<const Supply*> batteries;
    for (const Supply& s : supplies) {
        if (s.internalBattery() && s.isPresent()) {
            batteries.push_back(&s);
        }
    }
    return batteries;
}

std::optional<double> volts(const Supply& b) {
    const Number microV = b.number("voltage_now");
    return microV && *microV > 0 ? std::optional<double>(static_cast<double>(*microV) / 1e6) : std::nullopt;
}

// The current in µA, from current_now or else from power over voltage.
std::optional<double> currentMicroA(const Supply& b) {
    if (const Number current = b.number("current_now")) {
        return static_cast<double>(*current);
    }
    const Number power = b.number("power_now");
    const auto v = power ? volts(b) : std::nullopt;
    if (v) {
        return static_cast<double>(*power) / *v;
    }
    return std::nullopt;
}

// What is left and how fast it drains, in µWh and µW, or in µAh and µA when the voltage is unknown.
struct Drain {
    double left = 0;
    double rate = 0;
    bool energy = true;
};

std::optional<Drain> drainOf(const Supply& b) {
    std::optional<double> energyLeft, energyRate;
    const Number charge = b.amount("charge_now");
    const Number current = b.number("current_now");
    if (const Number energy = b.amount("energy_now")) {
        energyLeft = static_cast<double>(*energy);
    } else if (const auto v = charge ? volts(b) : std::nullopt) {
        energyLeft = static_cast<double>(*charge) * *v;
    }
    if (const Number power = b.number("power_now")) {
        energyRate = std::fabs(static_cast<double>(*power));
    } else if (const auto v = current ? volts(b) : std::nullopt) {
        energyRate = std::fabs(static_cast<double>(*current)) * *v;
    }
    if (energyLeft && energyRate) {
        return Drain{*energyLeft, *energyRate, true};
    }
    if (charge && current) {
        return Drain{static_cast<double>(*charge), std::fabs(static_cast<double>(*current)), false};
    }
    return std::nullopt;
}

} // namespace

struct SupplySnapshot::Supplies {
    std::vector<Supply> all;
};

SupplySnapshot::SupplySnapshot(const std::string& root)
    : supplies_(std::make_unique<Supplies>(Supplies{readSupplies(root)})) {}

SupplySnapshot::~SupplySnapshot() = default;

PowerSources sysfsPowerSources(const std::string& root) {
    return SupplySnapshot(root).powerSources();
}

std::optional<PowerDictionary> sysfsSmartBattery(const std::string& root) {
    return SupplySnapshot(root).smartBattery();
}

double sysfsTimeRemaining(const std::string& root) {
    return SupplySnapshot(root).timeRemaining();
}

PowerSources SupplySnapshot::powerSources() const {
    const auto& supplies = supplies_->all;
    PowerSources sources;
    for (const Supply& s : supplies) {
        if (s.internalBattery()) {
            sources.push_back(describe(s, onBattery(supplies, &s)));
        }
    }
    return sources;
}

std::optional<PowerDictionary> SupplySnapshot::smartBattery() const {
    const auto& supplies = supplies_->all;
    const auto batteries = presentBatteries(supplies);
    if (batteries.empty()) {
        return std::nullopt;
    }
    const Supply& b = *batteries.front();
    const auto status = b.status();
    PowerDictionary d;
    if (const auto microA = currentMicroA(b)) {
        // Drivers disagree on the sign of the current; the status says which way it flows.
        double milliA = std::fabs(*microA) / 1000.0;
        if (status == "Discharging" || (status != "Charging" && *microA < 0)) {
            milliA = -milliA;
        }
        if (const auto rounded = roundedInt64(milliA)) {
            d["InstantAmperage"] = *rounded;
        }
    }
    if (const Number microV = b.amount("voltage_now")) {
        d["Voltage"] = *microV / 1000;
    }
    // Beyond a thousand degrees it is a sentinel, not a temperature.
    if (const Number tenths = b.number("temp"); tenths && std::abs(*tenths) <= 10'000) {
        d["Temperature"] = *tenths * 10;
    }
    if (status) {
        d["IsCharging"] = *status == "Charging";
    }
    return d;
}

double SupplySnapshot::timeRemaining() const {
    constexpr double calculating = -1;
    constexpr double unlimited = -2;
    const auto& supplies = supplies_->all;
    const auto batteries = presentBatteries(supplies);
    if (batteries.empty()) {
        // Nothing to run out of: a desktop, or a notebook with its battery taken out.
        return unlimited;
    }
    const auto onBatteryNow = onBattery(supplies, batteries.front());
    if (!onBatteryNow) {
        return calculating;
    }
    if (!*onBatteryNow) {
        return unlimited;
    }
    std::vector<Drain> drains;
    for (const Supply* b : batteries) {
        const auto drain = drainOf(*b);
        if (!drain) {
            return calculating;
        }
        drains.push_back(*drain);
    }
    Drain total;
    if (drains.size() == 1) {
        total = drains.front();
    } else {
        for (const Drain& d : drains) {
            if (!d.energy) {
                // Charge of batteries at different voltages does not add up.
                return calculating;
            }
            total.left += d.left;
            total.rate += d.rate;
        }
    }
    if (!(total.rate > 0)) {
        return calculating;
    }
    const double seconds = 3600.0 * total.left / total.rate;
    // upower's bound: more than ten days is a rate too small to mean anything.
    if (!std::isfinite(seconds) || seconds > 10 * 24 * 3600.0) {
        return calculating;
    }
    return seconds;
}

} // namespace owl
