#pragma once

#include <optional>
#include <string_view>

namespace owl {

struct ToolTable;

// The router a phone's personal hotspot hands out.
inline constexpr std::string_view hotspotRouter = "172.20.10.1";

// Whether the router query's output names a phone's hotspot: absent for an empty answer (no
// router, for example Wi-Fi off), true exactly for hotspotRouter, false for any other address.
std::optional<bool> isHotspotRouter(std::string_view text);

// The answer for a finished router query: absent unless it exited with status 0.
std::optional<bool> hotspotFromQuery(int status, std::string_view output);

// Whether the Wi-Fi network is a phone's hotspot: asks ipconfig for en0's router and waits for it.
// Blocks; work queue only.
std::optional<bool> hotspotActive(const ToolTable& tools);

} // namespace owl
