/*
 * Checks the path from raw power readings to the battery line in the menu. Battery sources give
 * the percentage and the power state, registry values give current, voltage and temperature, and a
 * time estimate gives the minutes left. makeForecast joins them and forecastLine words the result.
 * Each reader answers with no value when its input has the wrong type or range, and the later
 * steps must cope with that.
 */
#include "logic/PowerParsing.h"
#include "logic/Forecast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace owl {
namespace {

using namespace std::string_literals;

// Builds a usable battery entry, which the tests then spoil one key at a time. The type of a value
// matters to the readers, so text goes in as std::string and whole numbers as 64-bit integers.
PowerDictionary internal(std::int64_t current, std::int64_t max, const char* state = "AC Power") {
    return {{"Type", "InternalBattery"s},
            {"Current Capacity", current},
            {"Max Capacity", max},
            {"Power Source State", std::string(state)}};
}

// Entries that are unusable are skipped and the search goes on. Only the state "Battery Power"
// counts as running on battery; another state, a non-text one or none at all means on power. The
// percentage is rounded, 2 of 3 to 67 and 99 of 200 (49.5) to 50, and is not capped at 100.
TEST(BatteryFromSources, TakesTheFirstUsableInternalBattery) {
    auto ups = internal(10, 100);
    ups["Type"] = "UPS"s;
    auto absent = internal(10, 100);
    absent["Is Present"] = false;
    auto presentAsText = internal(30, 100);
    presentAsText["Is Present"] = "no"s;
    auto emptyMax = internal(10, 0);
    auto floatCapacity = internal(10, 100);
    floatCapacity["Current Capacity"] = 10.0;
    auto stateAsNumber = internal(10, 100);
    stateAsNumber["Power Source State"] = std::int64_t{1};
    auto noState = internal(10, 100);
    noState.erase("Power Source State");
    // The largest 64-bit charge over a maximum of 1 gives a percentage no int can hold, so the
    // entry is skipped, not cut down.
    auto huge = internal(std::numeric_limits<std::int64_t>::max(), 1);
    auto unsignedCapacity = internal(0, 100);
    unsignedCapacity["Current Capacity"] = std::uint64_t{40};

    struct Case {
        const char* what;
        PowerSources sources;
        std::optional<BatteryReading> expected;
    } cases[] = {
        {"other type first", {ups, internal(57, 100, "Battery Power")}, BatteryReading{true, 57}},
        {"not present skipped", {absent, internal(80, 100)}, BatteryReading{false, 80}},
        {"non-boolean presence counts as present", {presentAsText}, BatteryReading{false, 30}},
        {"zero max skipped", {emptyMax}, std::nullopt},
        {"float capacity skipped", {floatCapacity}, std::nullopt},
        {"two of three rounds up", {internal(2, 3)}, BatteryReading{false, 67}},
        {"half rounds away from zero", {internal(99, 200)}, BatteryReading{false, 50}},
        {"above max not clamped", {internal(110, 100, "Battery Power")}, BatteryReading{true, 110}},
        {"other state on power", {internal(50, 100, "Off Line")}, BatteryReading{false, 50}},
        {"non-text state on power", {stateAsNumber}, BatteryReading{false, 10}},
        {"no state on power", {noState}, BatteryReading{false, 10}},
        {"unsigned capacity", {unsignedCapacity}, BatteryReading{false, 40}},
        {"percent beyond int skipped", {huge}, std::nullopt},
        {"no type", {PowerDictionary{{"Current Capacity", std::int64_t{1}}}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(batteryFromSources(c.sources), c.expected) << c.what;
}

// A signed value can arrive as its unsigned 64-bit pattern, so 2^64 - 2000 is read as -2000.
// Floats are rounded with halves away from zero, 1.5 to 2 and -2.5 to -3. Very large magnitudes
// such as 9.1e18 and -9e18 give no value, although they would fit the signed range.
TEST(RegistryInteger, ReinterpretsAndRounds) {
    struct Case {
        PowerValue value;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {std::uint64_t{18446744073709549616u}, -2000}, // 2^64 - 2000
        {std::int64_t{-7}, -7},
        {1.5, 2},
        {-2.5, -3},
        {18446744073709549568.0, -2048}, // a float at or above 2^63 wraps too
        {9.1e18, std::nullopt},
        {-9e18, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::nan(""), std::nullopt},
        {"12"s, std::nullopt},
        {true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(registryInteger(&c.value), c.expected);
    // A null pointer stands for a missing key and is allowed.
    EXPECT_EQ(registryInteger(nullptr), std::nullopt);
}

TEST(RegistryTemperature, HundredthsOfADegree) {
    const PowerValue cases[] = {std::int64_t{3050}, std::uint64_t{3050}, 3050.0};
    // Falling back to 0 makes a missing value fail the comparison; 3050 must give 30.5 from each
    // numeric type.
    for (const auto& value : cases)
        EXPECT_DOUBLE_EQ(registryTemperature(&value).value_or(0), 30.5);
    const PowerValue bad[] = {"3050"s, false, std::numeric_limits<double>::infinity()};
    for (const auto& value : bad)
        EXPECT_EQ(registryTemperature(&value), std::nullopt);
    EXPECT_EQ(registryTemperature(nullptr), std::nullopt);
}

// Seconds are divided by 60 and cut: 5399 / 60 = 89.98 gives 89. The sign is looked at before
// cutting, so -0.5 gives no value and not 0.
TEST(MinutesFromEstimate, TruncatesUsableEstimates) {
    struct Case {
        double seconds;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {-1, std::nullopt},
        {-2, std::nullopt},
        {-0.5, std::nullopt},
        {std::nan(""), std::nullopt},
        {5399, 89},
        {59.9, 0},
        {0, 0},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {1e300, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(minutesFromEstimate(c.seconds), c.expected) << c.seconds;
}

// Needs a negative current and a positive voltage. The watts are the product over a million, to
// one decimal: 1234 * 11400 = 14067600 gives 14.1. A tiny discharge yields 0.0, which is still a
// value.
TEST(DischargeWatts, OnlyWhileDischarging) {
    struct Case {
        std::optional<std::int64_t> amperage, voltage;
        std::optional<double> expected;
    } cases[] = {
        {-1500, 12000, 18.0},
        {-1234, 11400, 14.1},
        {-1, 50, 0.0},
        {0, 12000, std::nullopt},
        {1500, 12000, std::nullopt},
        {-1500, 0, std::nullopt},
        {-1500, -5, std::nullopt},
        {std::nullopt, 12000, std::nullopt},
        {-1500, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dischargeWatts(c.amperage, c.voltage), c.expected);
    // The smallest 64-bit integer has no positive counterpart and the product is far beyond 64
    // bits, so the sum has to be done in floating point.
    const auto extreme =
        dischargeWatts(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    ASSERT_TRUE(extreme);
    EXPECT_TRUE(std::isfinite(*extreme));
}

TEST(MakeForecast, CombinesTheReadings) {
    // Counts the calls, to show that the estimate is fetched lazily.
    int asked = 0;
    const auto estimate = [&] {
        ++asked;
        return 5399.0;
    };
    const Power::SmartBattery smart{-1500, 12000, 31.5, true};

    // Without a battery reading there is no forecast, whatever the smart battery data says.
    EXPECT_EQ(makeForecast(std::nullopt, smart, estimate), std::nullopt);
    EXPECT_EQ(asked, 0);

    const auto onPower = makeForecast(BatteryReading{false, 90}, std::nullopt, estimate);
    EXPECT_EQ(onPower, (Forecast{90, false, false, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(asked, 0) << "the estimate is asked for only on battery";

    // Every input contributes here: 5399 s gives 89 minutes, -1500 and 12000 give 18.0 W, and the
    // temperature passes through unchanged.
    const auto onBattery = makeForecast(BatteryReading{true, 40}, smart, estimate);
    EXPECT_EQ(onBattery, (Forecast{40, true, true, 89, 18.0, 31.5}));
    EXPECT_EQ(asked, 1);

    // An empty smart battery and a negative estimate cost only their own fields; the percentage
    // still makes a forecast.
    const auto silentController =
        makeForecast(BatteryReading{true, 40}, Power::SmartBattery{}, [] { return -1.0; });
    EXPECT_EQ(silentController, (Forecast{40, true, false, std::nullopt, std::nullopt, std::nullopt}));
}

// The minutes are worded as in shortDuration, 125 as "2h 5m" and 0 as "1m". They appear only on
// battery, so the 30 in the last case is ignored, and the watts never show up in the line.
TEST(ForecastLine, ReadsLikeTheMenu) {
    struct Case {
        std::optional<Forecast> forecast;
        std::optional<std::string> expected;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {Forecast{80, true, false, 125, std::nullopt, std::nullopt}, "80% battery, about 2h 5m at this rate"},
        {Forecast{80, true, false, 0, std::nullopt, std::nullopt}, "80% battery, about 1m at this rate"},
        {Forecast{35, true, false, std::nullopt, 9.5, std::nullopt}, "35% battery"},
        {Forecast{100, false, true, 30, std::nullopt, std::nullopt}, "On power, 100% battery"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(forecastLine(c.forecast), c.expected);
}

} // namespace
} // namespace owl
