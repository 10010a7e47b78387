#pragma once

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace owl::test {

// Writes a small /sys and /proc tree under root: path (relative to root) → file content.
inline void writeTree(const std::string& root, const std::map<std::string, std::string>& files) {
    for (const auto& [path, text] : files) {
        const std::filesystem::path full = std::filesystem::path(root) / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << text;
    }
}

// The machines the sensor tests and the benchmark look at. Units are the kernel's: µWh, µAh, µW,
// µA, µV, tenths of °C for batteries, millidegrees for thermal zones.

// A notebook on battery at 37 %, 18.5 Wh left at 9.25 W (two hours), an acpitz zone far from its
// critical trip, only its own panel connected.
inline std::map<std::string, std::string> notebookDischarging() {
    return {
        {"sys/class/power_supply/AC/type", "Mains\n"},
        {"sys/class/power_supply/AC/online", "0\n"},
        {"sys/class/power_supply/BAT0/type", "Battery\n"},
        {"sys/class/power_supply/BAT0/scope", "System\n"},
        {"sys/class/power_supply/BAT0/present", "1\n"},
        {"sys/class/power_supply/BAT0/status", "Discharging\n"},
        {"sys/class/power_supply/BAT0/capacity", "37\n"},
        {"sys/class/power_supply/BAT0/energy_now", "18500000\n"},
        {"sys/class/power_supply/BAT0/energy_full", "50000000\n"},
        {"sys/class/power_supply/BAT0/power_now", "9250000\n"},
        {"sys/class/power_supply/BAT0/current_now", "811400\n"},
        {"sys/class/power_supply/BAT0/voltage_now", "11400000\n"},
        {"sys/class/power_supply/BAT0/temp", "312\n"},
        {"sys/class/thermal/thermal_zone0/type", "acpitz\n"},
        {"sys/class/thermal/thermal_zone0/temp", "45000\n"},
        {"sys/class/thermal/thermal_zone0/trip_point_0_type", "critical\n"},
        {"sys/class/thermal/thermal_zone0/trip_point_0_temp", "105000\n"},
        {"sys/class/thermal/thermal_zone1/type", "x86_pkg_temp\n"},
        {"sys/class/thermal/thermal_zone1/temp", "52000\n"},
        {"sys/class/thermal/thermal_zone1/trip_point_0_type", "passive\n"},
        {"sys/class/thermal/thermal_zone1/trip_point_0_temp", "0\n"},
        {"sys/class/thermal/cooling_device0/type", "Processor\n"},
        {"sys/class/drm/card0/dev", "226:0\n"},
        {"sys/class/drm/card0-eDP-1/status", "connected\n"},
        {"sys/class/drm/card0-HDMI-A-1/status", "disconnected\n"},
        {"sys/class/drm/card0-DP-1/status", "disconnected\n"},
        {"proc/stat", "cpu  10 0 20 300 0 0 0 0 0 0\nintr 1 2 3\nbtime 1797400000\nprocesses 42\n"},
    };
}

// A notebook charging at 80 % on its adapter with a monitor on HDMI.
inline std::map<std::string, std::string> notebookCharging() {
    return {
        {"sys/class/power_supply/ADP1/type", "Mains\n"},
        {"sys/class/power_supply/ADP1/online", "1\n"},
        {"sys/class/power_supply/BAT0/type", "Battery\n"},
        {"sys/class/power_supply/BAT0/present", "1\n"},
        {"sys/class/power_supply/BAT0/status", "Charging\n"},
        {"sys/class/power_supply/BAT0/capacity", "80\n"},
        {"sys/class/power_supply/BAT0/current_now", "1500000\n"},
        {"sys/class/power_supply/BAT0/voltage_now", "12600000\n"},
        {"sys/class/power_supply/BAT0/temp", "295\n"},
        {"sys/class/drm/card1-eDP-1/status", "connected\n"},
        {"sys/class/drm/card1-HDMI-A-1/status", "connected\n"},
        {"proc/stat", "cpu  1 2 3\nbtime 1797000000\n"},
    };
}

// A desktop: no battery, a monitor on DisplayPort, no thermal zones.
inline std::map<std::string, std::string> desktop() {
    return {
        {"sys/class/power_supply/.keep", ""},
        {"sys/class/drm/card0-DP-2/status", "connected\n"},
        {"proc/stat", "cpu  1 2 3\nbtime 1797000000\n"},
    };
}

// A battery that reports charge (µAh, µA) instead of energy and no percent or temperature, with no
// mains supply to ask: 2 of 4 Ah left at 1 A and 12 V, so 50 % and two hours.
inline std::map<std::string, std::string> chargeBattery() {
    return {
        {"sys/class/power_supply/BAT1/type", "Battery\n"},
        {"sys/class/power_supply/BAT1/status", "Discharging\n"},
        {"sys/class/power_supply/BAT1/charge_now", "2000000\n"},
        {"sys/class/power_supply/BAT1/charge_full", "4000000\n"},
        {"sys/class/power_supply/BAT1/current_now", "1000000\n"},
        {"sys/class/power_supply/BAT1/voltage_now", "12000000\n"},
    };
}

// A zone past its passive trip, one within 5 °C of critical.
inline std::map<std::string, std::string> hotZones() {
    return {
        {"sys/class/thermal/thermal_zone0/temp", "96000\n"},
        {"sys/class/thermal/thermal_zone0/trip_point_0_type", "passive\n"},
        {"sys/class/thermal/thermal_zone0/trip_point_0_temp", "95000\n"},
        {"sys/class/thermal/thermal_zone0/trip_point_1_type", "critical\n"},
        {"sys/class/thermal/thermal_zone0/trip_point_1_temp", "110000\n"},
        {"sys/class/thermal/thermal_zone1/temp", "101000\n"},
        {"sys/class/thermal/thermal_zone1/trip_point_0_type", "critical\n"},
        {"sys/class/thermal/thermal_zone1/trip_point_0_temp", "105000\n"},
    };
}

// The tree with a "uevent" file in each power supply's folder, as the kernel offers one: every
// attribute of the supply as POWER_SUPPLY_<NAME>=value, its name first. withType false leaves the
// type out, as older kernels do.
inline std::map<std::string, std::string> withSupplyEvents(std::map<std::string, std::string> tree,
                                                           bool withType = true) {
    const std::string folder = "sys/class/power_supply/";
    std::map<std::string, std::string> events;
    for (const auto& [path, text] : tree) {
        const auto slash = path.rfind('/');
        if (path.rfind(folder, 0) != 0 || slash <= folder.size()) {
            continue;
        }
        const std::string supply = path.substr(folder.size(), slash - folder.size());
        std::string attribute = path.substr(slash + 1);
        if (attribute == "type" && !withType) {
            continue;
        }
        std::string& event = events[folder + supply + "/uevent"];
        if (event.empty()) {
            event = "POWER_SUPPLY_NAME=" + supply + "\n";
        }
        for (char& c : attribute) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        const auto end = text.find_last_not_of('\n');
        event +=
            "POWER_SUPPLY_" + attribute + "=" + text.substr(0, end == std::string::npos ? 0 : end + 1) + "\n";
    }
    tree.insert(events.begin(), events.end());
    return tree;
}

} // namespace owl::test
