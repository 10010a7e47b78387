// Arbitrary doubles and integers through the duration and power arithmetic.
#include "logic/Durations.h"
#include "logic/PowerParsing.h"
#include "tests/fuzz/FuzzInput.h"

#include <cmath>

// The values are taken from the input in a fixed order, eight bytes apiece, and an input that runs
// out leaves the rest zero. Reordering the takes would change what a saved input means.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace owl;
    // Any bit pattern can arrive here, including NaN, the infinities and negative numbers.
    const auto seconds = fuzz::take<double>(data, size);
    const auto amperage = fuzz::take<std::int64_t>(data, size);
    const auto voltage = fuzz::take<std::int64_t>(data, size);
    const auto raw = fuzz::take<std::uint64_t>(data, size);

    const auto text = shortDuration(seconds);
    fuzz::require(!text.empty() && (text.back() == 'm' || text.back() == 'h'));
    if (const auto minutes = minutesFromEstimate(seconds))
        fuzz::require(*minutes >= 0);
    if (const auto watts = dischargeWatts(amperage, voltage))
        fuzz::require(std::isfinite(*watts) && *watts >= 0);

    // The same 64 bits go in unsigned and signed: all ones is the largest unsigned value and also
    // -1.
    const PowerValue values[] = {seconds, raw, static_cast<std::int64_t>(raw)};
    for (const auto& value : values) {
        (void)registryInteger(&value);
        if (const auto temperature = registryTemperature(&value))
            fuzz::require(std::isfinite(*temperature));
    }
    return 0;
}
