#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace owl {

// logind's lid settings, with logind's own defaults.
struct LidSettings {
    std::string lidSwitch = "suspend";          // HandleLidSwitch
    std::optional<std::string> onExternalPower; // HandleLidSwitchExternalPower; unset follows lidSwitch
    std::string docked = "ignore";              // HandleLidSwitchDocked
};

// Applies the [Login] assignments of one logind.conf text; values logind does not know are skipped,
// as logind skips them.
void applyLogindConf(LidSettings& settings, std::string_view text);

// The configuration files logind reads under root, in the order they apply: logind.conf, then the
// *.conf drop-ins sorted by file name, where a name in /etc hides the same name in /run, which hides
// /usr/local/lib, which hides /usr/lib.
std::vector<std::string> logindConfFiles(const std::string& root);

// The settings those files give.
LidSettings readLidSettings(const std::string& root);

// The connectors logind counts as external displays: external connector types that are enabled and
// not reported disconnected, under root + /sys/class/drm.
int externalDisplays(const std::string& root);

// logind's reading of the power supplies under root + /sys/class/power_supply: on external power
// when a supply other than a battery is online, or when none says it is offline.
bool onExternalPower(const std::string& root);

// The action logind takes when the lid closes: docked (an external display counts) first, then
// external power when set, otherwise the plain lid switch.
std::string lidAction(const LidSettings& settings, bool docked, bool externalPower);

// Whether an action puts the machine to sleep (ignore, lock, poweroff and the like do not).
bool actionSleeps(std::string_view action);

// Whether closing the lid sleeps the machine now, by logind's settings and the host's state under root.
bool closingLidSleeps(const std::string& root);
// The same with settings already read.
bool closingLidSleeps(const LidSettings& settings, const std::string& root);

} // namespace owl
