// Any bytes as a hold id: the file name stays inside the hold folder.
#include "logic/HoldFileName.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace owl;
    const auto id = fuzz::asText(data, size);
    const auto name = holdFileName(id);
    fuzz::require(name.ends_with(".json"));
    fuzz::require(name.size() <= id.size() + 5);
    for (const char c : name) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '_' || c == '-';
        fuzz::require(kept);
    }
    return 0;
}
