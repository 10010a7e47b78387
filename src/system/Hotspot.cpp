/*
 * Asks ipconfig for the router of en0, trims the blanks around the output and compares the rest
 * with one fixed address, keeping "unknown" apart from "no".
 */
#include "system/Hotspot.h"

#include "system/Run.h"
#include "system/ToolTable.h"

namespace owl {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::optional<bool> isHotspotRouter(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    return text == hotspotRouter;
}

std::optional<bool> hotspotFromQuery(int status, std::string_view output) {
    if (status != 0) {
        return std::nullopt;
    }
    return isHotspotRouter(output);
}

std::optional<bool> hotspotActive(const ToolTable& tools) {
    const RunResult result = run(tools.path("ipconfig"), {"getoption", "en0", "router"});
    return hotspotFromQuery(result.status, result.output);
}

} // namespace owl
