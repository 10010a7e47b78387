#pragma once

#include "platform/Power.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace owl {

// True for the connector types of a notebook's own panel: eDP, LVDS and DSI.
bool isBuiltInConnector(std::string_view connector);

// The connected connectors under root + "/sys/class/drm" ("card0-eDP-1", "card1-HDMI-A-1"), in
// name order, numbered from 1; absent when that folder cannot be read.
std::optional<std::vector<Display>> drmDisplays(const std::string& root);

} // namespace owl
