// Registry listings: a property name, a NUL, then the listing.
#include "logic/PmsetParsing.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace owl;
    const auto [name, listing] = fuzz::twoTexts(data, size);
    if (registryFlag(listing, name))
        fuzz::require(listing.find(name) != std::string_view::npos);
    const auto lid = lidFromRegistry(listing);
    fuzz::require(lid.has_value() == registryFlag(listing, "AppleClamshellState").has_value());
    return 0;
}
