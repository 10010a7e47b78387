// Hold files as any text: a hold read back from its own JSON form is the same hold, whole seconds.
#include "logic/HoldFileName.h"
#include "logic/HoldJson.h"
#include "tests/fuzz/FuzzInput.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace owl;
    const auto hold = holdFromJsonText(fuzz::asText(data, size));
    if (!hold)
        return 0;
    fuzz::require(!hold->id.empty());
    const auto text = compactJson(toJson(*hold));
    const auto back = holdFromJsonText(text);
    fuzz::require(back.has_value());
    fuzz::require(back->id == hold->id && back->name == hold->name && back->pid == hold->pid);
    fuzz::require(back->since == std::trunc(hold->since));
    fuzz::require(back->until.has_value() == hold->until.has_value());
    fuzz::require(back->released.has_value() == hold->released.has_value());
    fuzz::require(holdFileName(hold->id).ends_with(".json"));
    return 0;
}
