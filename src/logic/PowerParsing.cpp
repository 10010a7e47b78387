/*
 * Turns loosely typed power properties into battery readings and plain numbers. batteryFromSources
 * tries the descriptions in order through readingOf, where find gives null for a missing key and
 * integerAsDouble turns null or a wrong type into absent. registryInteger and registryTemperature
 * treat single registry values the same way, and dischargeWatts takes optional integers of the
 * kind registryInteger returns.
 */
#include "logic/PowerParsing.h"

#include "logic/Numbers.h"

#include <cmath>
#include <limits>
#include <string_view>

namespace owl {
namespace {

const PowerValue* find(const PowerDictionary& dictionary, std::string_view key) {
    const auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &found->second;
}

// An integer property as a double, keeping huge unsigned capacities positive.
std::optional<double> integerAsDouble(const PowerValue* value) {
    if (!value)
        return std::nullopt;
    if (const auto* signedValue = std::get_if<std::int64_t>(value))
        return static_cast<double>(*signedValue);
    if (const auto* unsignedValue = std::get_if<std::uint64_t>(value))
        return static_cast<double>(*unsignedValue);
    return std::nullopt;
}

std::optional<BatteryReading> readingOf(const PowerDictionary& description) {
    const auto* type = find(description, "Type");
    if (!type || !std::holds_alternative<std::string>(*type) ||
        std::get<std::string>(*type) != "InternalBattery")
        return std::nullopt;
    // Only an explicit false rules the battery out; a missing or non-boolean entry counts as
    // present.
    if (const auto* present = find(description, "Is Present"))
        if (const auto* flag = std::get_if<bool>(present); flag && !*flag)
            return std::nullopt;
    const auto current = integerAsDouble(find(description, "Current Capacity"));
    const auto max = integerAsDouble(find(description, "Max Capacity"));
    if (!current || !max || *max <= 0)
        return std::nullopt;
    // A charge that does not fit an int cannot come from a real battery; treat it as unreadable.
    const double percent = std::round(*current * 100.0 / *max);
    // The range check must precede the cast, since converting an out-of-range double to int is
    // undefined. Nothing clamps to 100: a current of 103 against a max of 100 gives 103.
    if (!(percent >= std::numeric_limits<int>::min() && percent <= std::numeric_limits<int>::max()))
        return std::nullopt;
    // A missing or differently typed state counts as not running on battery.
    const auto* state = find(description, "Power Source State");
    const bool onBattery = state && std::holds_alternative<std::string>(*state) &&
                           std::get<std::string>(*state) == "Battery Power";
    return BatteryReading{onBattery, static_cast<int>(percent)};
}

} // namespace

std::optional<BatteryReading> batteryFromSources(const PowerSources& sources) {
    for (const auto& description : sources)
        if (auto reading = readingOf(description))
            return reading;
    return std::nullopt;
}

std::optional<std::int64_t> registryInteger(const PowerValue* value) {
    if (!value)
        return std::nullopt;
    if (const auto* signedValue = std::get_if<std::int64_t>(value))
        return *signedValue;
    // For example, 18446744073709550616 is 2^64 - 1000 and becomes -1000.
    if (const auto* unsignedValue = std::get_if<std::uint64_t>(value))
        return static_cast<std::int64_t>(*unsignedValue); // two's complement reinterpretation
    if (const auto* floatValue = std::get_if<double>(value)) {
        double number = *floatValue;
        if (!std::isfinite(number))
            return std::nullopt;
        // Does for doubles what the cast above does for unsigned integers: from 2^63 up, 2^64 is
        // taken off. Doubles just below 2^64 lie 2048 apart, so a small negative current survives
        // only roughly.
        if (number >= 9223372036854775808.0)
            number -= 18446744073709551616.0;
        // Refuses values close to the signed 64-bit limits as well as those the subtraction could
        // not bring into range.
        if (std::fabs(number) >= 9e18)
            return std::nullopt;
        return roundedInt64(number);
    }
    return std::nullopt;
}

std::optional<double> registryTemperature(const PowerValue* value) {
    if (!value)
        return std::nullopt;
    double number = 0;
    if (const auto* signedValue = std::get_if<std::int64_t>(value))
        number = static_cast<double>(*signedValue);
    else if (const auto* unsignedValue = std::get_if<std::uint64_t>(value))
        number = static_cast<double>(*unsignedValue);
    else if (const auto* floatValue = std::get_if<double>(value))
        number = *floatValue;
    else
        return std::nullopt;
    // A temperature that is not finite would fire or mute the heat guard on garbage.
    if (!std::isfinite(number))
        return std::nullopt;
    // A raw 3015 becomes 30.15 degrees.
    return number / 100.0;
}

std::optional<std::int64_t> minutesFromEstimate(double seconds) {
    // Negative infinity stops here too, while positive infinity passes and is refused by
    // truncatedInt64. Partial minutes are dropped: 119 seconds give 1.
    if (std::isnan(seconds) || seconds < 0)
        return std::nullopt;
    return truncatedInt64(seconds / 60.0);
}

std::optional<double> dischargeWatts(std::optional<std::int64_t> amperage,
                                     std::optional<std::int64_t> voltage) {
    if (!amperage || !voltage || *amperage >= 0 || *voltage <= 0)
        return std::nullopt;
    // Millivolts times milliamperes are microwatts, hence the million: 11400 and -1234 give
    // 14.0676, rounded to 14.1. Converting before negating avoids integer overflow for the lowest
    // amperage.
    const double watts = static_cast<double>(*voltage) * -static_cast<double>(*amperage) / 1'000'000.0;
    return std::round(watts * 10.0) / 10.0;
}

} // namespace owl
