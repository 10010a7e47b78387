/*
 * Works out whether closing the lid would put the machine to sleep, from logind's configuration
 * files and the state of displays and power supplies. readLidSettings folds the files
 * logindConfFiles lists into one LidSettings through applyLogindConf, so a later file overrides an
 * earlier one key by key. closingLidSleeps compares what those settings give when docked, on
 * external power and on battery, and looks at the hardware only where the outcomes differ. The
 * paths start with root, so another folder tree can take the host's place.
 */
#include "linux/LidAction.h"

#include "linux/SupplyAttributes.h"
#include "linux/SysfsFiles.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace owl {

namespace {

namespace fs = std::filesystem;

constexpr std::array knownActions{"ignore",    "poweroff",     "reboot",
                                  "halt",      "kexec",        "suspend",
                                  "hibernate", "hybrid-sleep", "suspend-then-hibernate",
                                  "lock",      "factory-reset"};

// A file that cannot be opened gives "", which applyLogindConf takes as no assignments, so a
// missing logind.conf leaves the defaults standing.
std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A sysfs attribute, trimmed; "" when it cannot be read.
std::string attribute(const fs::path& path) {
    return sysfs::readText(path.string()).value_or("");
}

std::vector<fs::path> entries(const std::string& folder) {
    std::vector<fs::path> found;
    for (const std::string& name : sysfs::entries(folder)) {
        found.push_back(fs::path(folder) / name);
    }
    return found;
}

} // namespace

void applyLogindConf(LidSettings& settings, std::string_view text) {
    // Starts false for each text, so a section opened in one file does not reach into the next.
    bool inLogin = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = sysfs::trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            inLogin = line == "[Login]";
            continue;
        }
        const auto eq = line.find('=');
        if (!inLogin || eq == std::string_view::npos) {
            continue;
        }
        const std::string_view key = sysfs::trim(line.substr(0, eq));
        const std::string value(sysfs::trim(line.substr(eq + 1)));
        // An unknown or empty value leaves the setting as an earlier line or file gave it; it does
        // not go back to the default.
        if (std::find(knownActions.begin(), knownActions.end(), value) == knownActions.end()) {
            continue;
        }
        if (key == "HandleLidSwitch") {
            settings.lidSwitch = value;
        } else if (key == "HandleLidSwitchExternalPower") {
            settings.onExternalPower = value;
        } else if (key == "HandleLidSwitchDocked") {
            settings.docked = value;
        }
    }
}

std::vector<std::string> logindConfFiles(const std::string& root) {
    // First in the list, so the drop-ins applied after it win.
    std::vector<std::string> files{root + "/etc/systemd/logind.conf"};
    // Earlier folders hide later ones' files of the same name.
    std::map<std::string, fs::path> dropIns;
    for (const char* folder : {"/etc", "/run", "/usr/local/lib", "/usr/lib"}) {
        for (const auto& path : entries(root + folder + "/systemd/logind.conf.d")) {
            if (path.extension() == ".conf") {
                // emplace leaves an existing key alone, so the folder visited first keeps the
                // name: with 50-lid.conf in both /etc and /usr/lib, only the one in /etc is
                // listed.
                dropIns.emplace(path.filename().string(), path);
            }
        }
    }
    // The map runs in file name order whatever the folder, so 90-b.conf from /usr/lib applies
    // after 10-a.conf from /etc and overrides it.
    for (const auto& [name, path] : dropIns) {
        files.push_back(path.string());
    }
    return files;
}

LidSettings readLidSettings(const std::string& root) {
    LidSettings settings;
    for (const auto& file : logindConfFiles(root)) {
        applyLogindConf(settings, readText(file));
    }
    return settings;
}

int externalDisplays(const std::string& root) {
    constexpr std::array externalTypes{"VGA-",       "DVI-I-", "DVI-D-", "DVI-A-",  "Composite-", "SVIDEO-",
                                       "Component-", "DIN-",   "DP-",    "HDMI-A-", "HDMI-B-",    "TV-"};
    int count = 0;
    for (const auto& path : entries(root + "/sys/class/drm")) {
        // Connectors are named card<N>-<type>-<number>; the cards themselves have no dash.
        const std::string name = path.filename().string();
        // The first dash ends the card's name, as types hold dashes themselves: "card0-HDMI-A-1"
        // leaves "HDMI-A-1", which counts. "card0-eDP-1" leaves "eDP-1", a built-in panel that
        // matches no prefix.
        const auto dash = name.find('-');
        if (!name.starts_with("card") || dash == std::string::npos) {
            continue;
        }
        const std::string_view type = std::string_view(name).substr(dash + 1);
        if (std::none_of(externalTypes.begin(), externalTypes.end(),
                         [&](std::string_view prefix) { return type.starts_with(prefix); })) {
            continue;
        }
        if (attribute(path / "enabled") != "enabled") {
            continue;
        }
        // A status of "unknown" counts as a display, and so does one that cannot be read, since
        // attribute gives "" for it.
        if (attribute(path / "status") != "disconnected") {
            ++count;
        }
    }
    return count;
}

bool onExternalPower(const std::string& root) {
    bool online = false;
    bool offline = false;
    for (const auto& path : entries(root + "/sys/class/power_supply")) {
        const SupplyAttributes supply(path.string() + "/");
        if (supply.get("type") == "Battery") {
            continue;
        }
        // A supply without a readable online value sets neither flag and has no say in the result.
        const std::string state = supply.get("online").value_or("");
        online = online || state == "1";
        offline = offline || state == "0";
    }
    // One online supply outweighs the offline ones. With no supply but batteries, or none at all,
    // both flags stay false and the answer is external power.
    return online || !offline;
}

std::string lidAction(const LidSettings& settings, bool docked, bool externalPower) {
    if (docked) {
        return settings.docked;
    }
    if (externalPower && settings.onExternalPower) {
        return *settings.onExternalPower;
    }
    return settings.lidSwitch;
}

bool actionSleeps(std::string_view action) {
    return action == "suspend" || action == "hibernate" || action == "hybrid-sleep" ||
           action == "suspend-then-hibernate";
}

bool closingLidSleeps(const std::string& root) {
    return closingLidSleeps(readLidSettings(root), root);
}

bool closingLidSleeps(const LidSettings& settings, const std::string& root) {
    // With the default settings docked is false and the other two are true, so the displays are
    // counted; if there are none, onPower equals onBattery and the power supplies are not read.
    const bool docked = actionSleeps(settings.docked);
    // Asked through lidAction so that an unset external power setting falls back to the plain lid
    // switch.
    const bool onPower = actionSleeps(lidAction(settings, false, true));
    const bool onBattery = actionSleeps(settings.lidSwitch);
    // Only what can change the answer is read.
    if (docked == onPower && docked == onBattery) {
        return docked;
    }
    if (externalDisplays(root) > 0) {
        return docked;
    }
    if (onPower == onBattery) {
        return onBattery;
    }
    return onExternalPower(root) ? onPower : onBattery;
}

} // namespace owl
