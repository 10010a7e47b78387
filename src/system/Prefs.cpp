/*
 * Typed settings kept under one domain of a PreferencesStore that the caller passes in. Readers
 * fetch a raw value and narrow it through number, text or flag, so a missing value or one of the
 * wrong type becomes absent or a default instead of an error. Writers change the store first and
 * synchronise afterwards; a failed save is logged, except in setRules, which hands the error to
 * its caller. The marker of who enabled the state spans two keys that are written and removed
 * together. forgetAll erases the domain and then the support folder, if supportRemovable allows
 * it.
 */
#include "system/Prefs.h"

#include "base/Names.h"
#include "system/Log.h"
#include "system/Run.h"
#include "system/ToolTable.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace owl::Prefs {

namespace {

constexpr std::string_view awakeUntilKey = "AwakeUntil";
constexpr std::string_view enabledByUsKey = "EnabledByUs";
constexpr std::string_view enabledViaKey = "EnabledVia";

// synchronise answers with an error text or nothing, so an absent error means success. The setters
// that return void drop this result, and the log line is then the only trace of a failure.
bool save(PreferencesStore& store) {
    if (auto error = store.synchronise(domain())) {
        log("preferences: couldn't save " + domain() + ": " + *error);
        return false;
    }
    return true;
}

// A number stored as an integer or a floating-point value. A value that is not finite cannot be a
// time and reads as absent.
std::optional<double> number(const std::optional<PrefValue>& value) {
    if (!value) {
        return std::nullopt;
    }
    if (const double* d = std::get_if<double>(&*value)) {
        return std::isfinite(*d) ? std::optional(*d) : std::nullopt;
    }
    if (const std::int64_t* i = std::get_if<std::int64_t>(&*value)) {
        return static_cast<double>(*i);
    }
    return std::nullopt;
}

std::optional<std::string> text(const std::optional<PrefValue>& value) {
    if (value) {
        if (const std::string* s = std::get_if<std::string>(&*value)) {
            return *s;
        }
    }
    return std::nullopt;
}

// Only a stored bool counts: an integer 0 under "BatteryGuard" still gives the fallback, true.
bool flag(PreferencesStore& store, std::string_view key, bool fallback) {
    const auto value = store.get(domain(), key);
    if (value) {
        if (const bool* b = std::get_if<bool>(&*value)) {
            return *b;
        }
    }
    return fallback;
}

void setFlag(PreferencesStore& store, std::string_view key, bool on) {
    store.set(domain(), key, on);
    save(store);
}

// Absent removes the key, while an empty string is set as a value of its own.
void setText(PreferencesStore& store, std::string_view key, const std::optional<std::string>& value) {
    if (value) {
        store.set(domain(), key, *value);
    } else {
        store.remove(domain(), key);
    }
    save(store);
}

} // namespace

const std::string& domain() {
    static const std::string value(Names::bundleID);
    return value;
}

std::optional<double> awakeUntil(PreferencesStore& store) {
    return number(store.get(domain(), awakeUntilKey));
}

void setAwakeUntil(PreferencesStore& store, std::optional<double> until) {
    // Compares as numbers, so a stored integer 100 equals 100.0 and is left as it is; two absent
    // values are equal too.
    if (awakeUntil(store) == until) {
        return; // nothing to write
    }
    if (until) {
        store.set(domain(), awakeUntilKey, *until);
    } else {
        store.remove(domain(), awakeUntilKey);
    }
    save(store);
}

// The time alone decides whether there is a marker: it may be a date or a number, and without a
// usable one the result is absent even if EnabledVia is stored.
std::optional<EnabledMarker> enabledMarker(PreferencesStore& store) {
    const auto at = store.get(domain(), enabledByUsKey);
    std::optional<double> seconds;
    if (at) {
        if (const PrefDate* date = std::get_if<PrefDate>(&*at)) {
            seconds = std::isfinite(date->seconds) ? std::optional(date->seconds) : std::nullopt;
        } else {
            seconds = number(at);
        }
    }
    if (!seconds) {
        return std::nullopt;
    }
    return EnabledMarker{*seconds, text(store.get(domain(), enabledViaKey))};
}

// A marker without via removes the stored EnabledVia, or an earlier one would be read back beside
// the new time. The result tells the caller whether the marker was saved.
bool setEnabledMarker(PreferencesStore& store, const std::optional<EnabledMarker>& marker) {
    if (marker && marker->via) {
        store.set(domain(), enabledViaKey, *marker->via);
    } else {
        store.remove(domain(), enabledViaKey);
    }
    if (marker) {
        store.set(domain(), enabledByUsKey, marker->at);
    } else {
        store.remove(domain(), enabledByUsKey);
    }
    return save(store);
}

void clearEnabledMarker(PreferencesStore& store) {
    if (!enabledMarker(store)) {
        return;
    }
    store.remove(domain(), enabledViaKey);
    store.remove(domain(), enabledByUsKey);
    save(store);
}

// On until a bool says otherwise, as are the heat guard and ScreenOffOnClose; the other flags
// start off.
bool batteryGuard(PreferencesStore& store) {
    return flag(store, "BatteryGuard", true);
}
void setBatteryGuard(PreferencesStore& store, bool on) {
    setFlag(store, "BatteryGuard", on);
}
bool heatGuard(PreferencesStore& store) {
    return flag(store, "HeatGuard", true);
}
void setHeatGuard(PreferencesStore& store, bool on) {
    setFlag(store, "HeatGuard", on);
}
bool offlineGuard(PreferencesStore& store) {
    return flag(store, "OfflineGuard", false);
}
void setOfflineGuard(PreferencesStore& store, bool on) {
    setFlag(store, "OfflineGuard", on);
}
bool unpluggedGuard(PreferencesStore& store) {
    return flag(store, "UnpluggedGuard", false);
}
void setUnpluggedGuard(PreferencesStore& store, bool on) {
    setFlag(store, "UnpluggedGuard", on);
}
bool keepScreenOn(PreferencesStore& store) {
    return flag(store, "KeepScreenOn", false);
}

void setKeepScreenOn(PreferencesStore& store, bool on) {
    setFlag(store, "KeepScreenOn", on);
}

bool screenOffOnClose(PreferencesStore& store) {
    return flag(store, "ScreenOffOnClose", true);
}
void setScreenOffOnClose(PreferencesStore& store, bool on) {
    setFlag(store, "ScreenOffOnClose", on);
}
bool setupShown(PreferencesStore& store) {
    return flag(store, "SetupShown", false);
}
void setSetupShown(PreferencesStore& store, bool shown) {
    setFlag(store, "SetupShown", shown);
}

std::optional<std::string> setupOfferedFor(PreferencesStore& store) {
    return text(store.get(domain(), "SetupOfferedFor"));
}
void setSetupOfferedFor(PreferencesStore& store, const std::optional<std::string>& version) {
    setText(store, "SetupOfferedFor", version);
}
// Missing rules and empty rules both read as "".
std::string rules(PreferencesStore& store) {
    return text(store.get(domain(), "Rules")).value_or("");
}

// Returns the save error, absent on success, and logs nothing. The parameter hides the helper
// text() in here.
std::optional<std::string> setRules(PreferencesStore& store, const std::string& text) {
    store.set(domain(), "Rules", text);
    return store.synchronise(domain());
}

std::optional<std::string> loginItem(PreferencesStore& store) {
    return text(store.get(domain(), "LoginItem"));
}
void setLoginItem(PreferencesStore& store, const std::optional<std::string>& kind) {
    setText(store, "LoginItem", kind);
}

// Guards a recursive delete. Both paths are resolved first, so a symbolic link to the home folder
// is judged by its target; weakly_canonical also accepts a path whose last parts do not exist yet.
bool supportRemovable(const std::string& support, const std::string& home) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::path(support), error);
    // Absoluteness is checked on the path as given, since resolving can turn a relative path into
    // an absolute one.
    if (error || support.empty() || !fs::path(support).is_absolute()) {
        return false;
    }
    const fs::path user = fs::weakly_canonical(fs::path(home), error);
    if (error) {
        return false;
    }
    // Compare whole components, so "/home/a" is not mistaken for an ancestor of "/home/ab".
    auto [folderEnd, userAt] = std::mismatch(folder.begin(), folder.end(), user.begin(), user.end());
    // The folder holds the home when all its components match: "/home" against "/home/ab" runs out
    // first, so it is refused, whereas "/home/ab/x" stops at "x" and passes. A trailing slash
    // leaves one empty last component, which counts as the end too.
    const bool folderHoldsHome =
        folderEnd == folder.end() || (folderEnd->empty() && std::next(folderEnd) == folder.end());
    return folder != folder.root_path() && !folderHoldsHome;
}

void forgetAll(PreferencesStore& store, const ToolTable& tools, const std::string& support) {
    run(tools.path("defaults"), {"delete", domain()});
    store.removeDomain(domain());
    if (!supportRemovable(support, Paths::home())) {
        return;
    }
    const std::filesystem::path folder(support);
    std::error_code ignored;
    // With an error code remove_all does not throw on a file system error, and a missing folder is
    // no error. Symbolic links are removed, not followed.
    std::filesystem::remove_all(folder, ignored);
}

} // namespace owl::Prefs
