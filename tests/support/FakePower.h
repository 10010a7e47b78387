/*
 * Answers power, thermal, display and boot-time queries from public fields that a test may change
 * between calls. The power source, estimate and smart battery queries also raise a counter in
 * asked, which shows whether the caller polled them.
 */
#pragma once

#include "platform/Power.h"

#include <optional>
#include <vector>

namespace owl::test {

// Sensors that answer what the test sets, and count what was asked.
class FakePower final : public PowerSensors {
public:
    std::optional<PowerSources> powerSources() const override {
        ++asked.sources;
        return sources;
    }
    double timeRemainingEstimate() const override {
        ++asked.estimate;
        return estimate;
    }
    std::optional<PowerDictionary> smartBattery() const override {
        ++asked.smart;
        return smart;
    }
    int thermalState() const override { return thermal; }
    std::optional<std::vector<Display>> displays() const override { return displayList; }
    std::optional<double> bootTime() const override { return boot; }

    // A notebook's battery at percent, on battery or on power.
    void battery(int percent, bool onBattery) {
        // Replaces the whole list, so one source remains. With maximum capacity fixed at 100,
        // percent is also the current capacity: battery(37, true) gives 37 of 100 on "Battery
        // Power".
        sources = PowerSources{PowerDictionary{
            {"Type", std::string("InternalBattery")},
            {"Is Present", true},
            {"Current Capacity", std::int64_t{percent}},
            {"Max Capacity", std::int64_t{100}},
            {"Power Source State", std::string(onBattery ? "Battery Power" : "AC Power")},
        }};
    }

    // Starts as an empty list, which differs from nullopt, where there is no answer at all.
    std::optional<PowerSources> sources = PowerSources{};
    double estimate = -1;
    std::optional<PowerDictionary> smart;
    int thermal = 0;
    std::optional<std::vector<Display>> displayList = std::vector<Display>{{1, true}};
    std::optional<double> boot = 1'749'990'000.0;

    struct Asked {
        int sources = 0;
        int estimate = 0;
        int smart = 0;
    };
    // Mutable because the const sensor methods count their calls here.
    mutable Asked asked;
};

} // namespace owl::test
