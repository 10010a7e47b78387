/*
 * Builds the list of connected displays from sysfs: a connector is recognised by its folder name,
 * kept when its status file reads "connected", and marked built in by the type within that name.
 */
#include "linux/DrmDisplays.h"

#include "linux/SysfsFiles.h"

namespace owl {

bool isBuiltInConnector(std::string_view connector) {
    for (std::string_view panel : {"eDP", "LVDS", "DSI"}) {
        // The type must end there or go on with a dash, so "eDP-1" matches but a longer word that
        // merely starts with "eDP" does not.
        if (connector.substr(0, panel.size()) == panel &&
            (connector.size() == panel.size() || connector[panel.size()] == '-')) {
            return true;
        }
    }
    return false;
}

std::optional<std::vector<Display>> drmDisplays(const std::string& root) {
    const std::string folder = root + "/sys/class/drm";
    const auto names = sysfs::listFolder(folder);
    if (!names) {
        return std::nullopt;
    }
    std::vector<Display> displays;
    for (const std::string& name : *names) {
        // Connectors are "card<N>-<type>-<index>"; the cards themselves have no dash.
        if (name.rfind("card", 0) != 0) {
            continue;
        }
        const auto dash = name.find('-');
        if (dash == std::string::npos) {
            continue;
        }
        if (sysfs::readText(folder + "/" + name + "/status") != "connected") {
            continue;
        }
        // Only kept connectors count: if the first is disconnected, the second gets id 1.
        const auto id = static_cast<std::uint32_t>(displays.size() + 1);
        displays.push_back({id, isBuiltInConnector(std::string_view(name).substr(dash + 1))});
    }
    return displays;
}

} // namespace owl
