/*
 * Checks what is made of raw power readings: battery state, forecast, external display, boot time
 * and thermal state. A fake source supplies each reading, or none, and counts how often the time
 * estimate is asked for. The main rule is that a missing or unusable reading leaves only its own
 * value empty or at a default, and does not spoil the others.
 */
#include "system/Power.h"
#include "tests/support/FakePower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace owl {
namespace {

using test::FakePower;

TEST(Power, WithoutABatteryThereIsNoForecast) {
    FakePower sensors;
    // The controller can answer although no battery is listed, so its readings stay available
    // without a forecast. Temperature is in hundredths of a degree: 3050 becomes 30.5.
    sensors.smart = PowerDictionary{{"Temperature", std::int64_t{3050}}};
    EXPECT_FALSE(Power::battery(sensors));
    EXPECT_FALSE(Power::forecast(sensors));
    EXPECT_EQ(sensors.asked.estimate, 0);
    const auto smart = Power::smartBattery(sensors);
    ASSERT_TRUE(smart);
    EXPECT_EQ(smart->temperatureC, 30.5);
    EXPECT_FALSE(smart->amperage);

    sensors.sources.reset();
    EXPECT_FALSE(Power::battery(sensors));
    sensors.smart.reset();
    EXPECT_FALSE(Power::smartBattery(sensors));
}

TEST(Power, DischargingForecast) {
    FakePower sensors;
    sensors.battery(37, true);
    // The estimate is in seconds and whole minutes are kept: 5399 / 60 = 89.98, which gives 89.
    sensors.estimate = 5399;
    // The controller reports the discharge current as a huge unsigned number.
    sensors.smart = PowerDictionary{{"InstantAmperage", std::uint64_t{18446744073709550382ull}},
                                    {"Voltage", std::int64_t{11400}},
                                    {"Temperature", std::int64_t{3120}},
                                    {"IsCharging", false}};
    const auto forecast = Power::forecast(sensors);
    ASSERT_TRUE(forecast);
    EXPECT_EQ(forecast->percent, 37);
    EXPECT_TRUE(forecast->onBattery);
    EXPECT_FALSE(forecast->charging);
    EXPECT_EQ(forecast->minutesLeft, 89);
    // The raw current is 2^64 - 1234, which read as a signed number is -1234 mA. Times 11400 mV
    // that is 14.07 W, reported without the sign and rounded to one decimal.
    EXPECT_EQ(forecast->watts, 14.1); // 11.4 V at -1.234 A
    EXPECT_EQ(forecast->temperatureC, 31.2);
    EXPECT_EQ(sensors.asked.estimate, 1);
}

TEST(Power, OnPowerTheEstimateIsNotAsked) {
    FakePower sensors;
    sensors.battery(100, false);
    sensors.estimate = 5399;
    sensors.smart =
        PowerDictionary{{"InstantAmperage", std::int64_t{1500}}, {"Voltage", std::int64_t{12600}}};
    const auto forecast = Power::forecast(sensors);
    ASSERT_TRUE(forecast);
    EXPECT_FALSE(forecast->onBattery);
    EXPECT_FALSE(forecast->minutesLeft);
    // Current and voltage are both known and would give 18.9 W, but the figure is for discharge
    // only.
    EXPECT_FALSE(forecast->watts);
    // Without "IsCharging" the forecast says not charging.
    EXPECT_FALSE(forecast->charging);
    // The estimate must not even be requested on external power, though one is available here.
    EXPECT_EQ(sensors.asked.estimate, 0);
}

TEST(Power, WrongTypedPropertiesAreAbsentOnTheirOwn) {
    FakePower sensors;
    sensors.smart = PowerDictionary{{"InstantAmperage", std::string("-800")},
                                    {"Voltage", 11999.9},
                                    {"Temperature", true},
                                    {"IsCharging", std::int64_t{1}}};
    auto smart = Power::smartBattery(sensors);
    ASSERT_TRUE(smart);
    // Text is not parsed as a number, true is not a temperature, and 1 is not a yes. The voltage
    // is a real number, so it is kept and cut to 11999.
    EXPECT_EQ(*smart, (Power::SmartBattery{std::nullopt, 11999, std::nullopt, std::nullopt}));

    sensors.smart = PowerDictionary{{"InstantAmperage", -800.0},
                                    {"Voltage", std::uint64_t{1} << 63},
                                    {"Temperature", 2999.0},
                                    {"IsCharging", true}};
    smart = Power::smartBattery(sensors);
    ASSERT_TRUE(smart);
    // 2^63 is one more than a signed 64-bit integer can hold, so this voltage is dropped, while
    // the whole-valued doubles are accepted.
    EXPECT_EQ(*smart, (Power::SmartBattery{-800, std::nullopt, 29.99, true}));

    // NaN has no integer value, and converting it would be undefined behaviour, so it must be
    // caught before.
    sensors.smart = PowerDictionary{{"Voltage", std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_FALSE(Power::smartBattery(sensors)->voltage);
}

TEST(Power, ExternalDisplay) {
    struct Case {
        const char* what;
        std::optional<std::vector<Display>> displays;
        bool external;
    };
    // A list that cannot be read counts as no external display, the same as an empty one.
    const Case cases[] = {
        {"list unreadable", std::nullopt, false},
        {"none online (lid closed)", std::vector<Display>{}, false},
        {"built-in only", std::vector<Display>{{1, true}}, false},
        {"built-in and external", std::vector<Display>{{1, true}, {2, false}}, true},
        {"external only", std::vector<Display>{{7, false}}, true},
    };
    for (const Case& c : cases) {
        FakePower sensors;
        sensors.displayList = c.displays;
        EXPECT_EQ(externalDisplayOn(sensors), c.external) << c.what;
    }
}

TEST(Power, BootTimeAndThermalState) {
    FakePower sensors;
    sensors.boot = 1'797'400'000.5;
    EXPECT_EQ(bootTime(sensors), 1'797'400'000.5);
    sensors.boot.reset();
    // 0 stands for an unknown boot time, whether the reading is missing or not finite.
    EXPECT_EQ(bootTime(sensors), 0.0);
    sensors.boot = std::numeric_limits<double>::infinity();
    EXPECT_EQ(bootTime(sensors), 0.0);

    // Values outside 0 to 3 are moved to the nearest end: 9 becomes 3 and -1 becomes 0.
    for (auto [given, expected] : {std::pair{0, 0}, {2, 2}, {3, 3}, {9, 3}, {-1, 0}}) {
        sensors.thermal = given;
        EXPECT_EQ(thermalState(sensors), expected) << given;
    }
}

} // namespace
} // namespace owl
