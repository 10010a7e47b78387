// The settings listing and the registry listing: arbitrary text for both.
#include "logic/PmsetParsing.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace owl;
    const auto [pmset, registry] = fuzz::twoTexts(data, size);
    const auto fromPmset = sleepDisabledFromPmset(pmset);
    const auto fallback = sleepDisabledFallback(pmset, registry);
    // The fallback answers from the registry first; only without it does the listing say false.
    if (const auto flag = registryFlag(registry, "SleepDisabled"))
        fuzz::require(fallback == flag);
    else
        fuzz::require(fallback == std::nullopt || fallback == false);
    if (fromPmset)
        fuzz::require(pmset.find("SleepDisabled") != std::string_view::npos);
    return 0;
}
