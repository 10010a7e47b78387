#pragma once

#include "base/Paths.h"
#include "logic/Readings.h"
#include "platform/PreferencesStore.h"

#include <optional>
#include <string>

namespace owl {

struct ToolTable;

// The settings and markers that survive a restart, kept in the preferences domain Names::bundleID.
// Nothing is cached: every read asks the store, every write is on disk when it returns (a failed
// write is logged). A missing value, or one of the wrong kind, reads as the key's default.
namespace Prefs {

// The domain of every key here.
const std::string& domain();

// "AwakeUntil": when the keep-awake timer ends; absent for no end. Absent removes the key; the value
// already stored writes nothing.
std::optional<double> awakeUntil(PreferencesStore& store);
void setAwakeUntil(PreferencesStore& store, std::optional<double> until);

// "EnabledByUs" (a number or a date) and "EnabledVia": when and through whom this app switched sleep
// off. Absent removes both keys.
std::optional<EnabledMarker> enabledMarker(PreferencesStore& store);
// False when it could not be saved (logged).
bool setEnabledMarker(PreferencesStore& store, const std::optional<EnabledMarker>& marker);
// Removes the marker; writes nothing when there is none.
void clearEnabledMarker(PreferencesStore& store);

// The "Sleep anyway if" guards and the display-off choice.
bool batteryGuard(PreferencesStore& store); // default on
void setBatteryGuard(PreferencesStore& store, bool on);
bool heatGuard(PreferencesStore& store); // default on
void setHeatGuard(PreferencesStore& store, bool on);
bool offlineGuard(PreferencesStore& store); // default off
void setOfflineGuard(PreferencesStore& store, bool on);
bool unpluggedGuard(PreferencesStore& store); // default off
void setUnpluggedGuard(PreferencesStore& store, bool on);
bool screenOffOnClose(PreferencesStore& store); // default on
void setScreenOffOnClose(PreferencesStore& store, bool on);
// "KeepScreenOn": the screen is also kept on while kept awake.
bool keepScreenOn(PreferencesStore& store); // default off
void setKeepScreenOn(PreferencesStore& store, bool on);

// "Rules": the rules that keep awake automatically, as a JSON list (logic/Rules.h); "" when none are
// stored. Storing returns why it failed, absent on success.
std::string rules(PreferencesStore& store);
std::optional<std::string> setRules(PreferencesStore& store, const std::string& text);

// Setup bookkeeping: shown at least once; the version it was last closed for.
bool setupShown(PreferencesStore& store); // default off
void setSetupShown(PreferencesStore& store, bool shown);
std::optional<std::string> setupOfferedFor(PreferencesStore& store);
void setSetupOfferedFor(PreferencesStore& store, const std::optional<std::string>& version);

// How open-at-login was last turned on: "service" or "agent".
std::optional<std::string> loginItem(PreferencesStore& store);
void setLoginItem(PreferencesStore& store, const std::optional<std::string>& kind);

// Uninstall: deletes the domain through the defaults tool and the store, then the support folder with
// everything in it. Every failure is ignored.
// The support folder comes from a test-mode override, so it is only removed when it is an absolute
// path that is neither the root folder nor home nor any folder that holds home.
void forgetAll(PreferencesStore& store, const ToolTable& tools,
               const std::string& support = Paths::support());
bool supportRemovable(const std::string& support, const std::string& home);

} // namespace Prefs

} // namespace owl
