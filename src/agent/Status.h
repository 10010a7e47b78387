#pragma once

#include "base/Names.h"
#include "base/Paths.h"
#include "logic/Forecast.h"
#include "logic/Hold.h"
#include "logic/Lid.h"
#include "platform/Inhibitors.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace owl {

// What the status document is built from: the controller's state at one moment.
struct StatusFacts {
    std::string version = std::string(Names::version);
    std::optional<bool> awake;
    std::optional<double> expectedEnd;
    std::optional<std::string> via;
    double now = 0;
    std::optional<Lid> lid;
    bool externalDisplay = false;
    std::optional<Forecast> forecast;
    int thermalState = 0;
    std::optional<bool> online;
    std::optional<bool> hotspot;
    bool batteryGuard = false;
    bool heatGuard = false;
    bool unpluggedGuard = false;
    bool offlineGuard = false;
    bool screenOffOnClose = false;
    std::vector<Hold> holds;
    std::optional<std::string> reason;
    std::optional<double> timerUntil; // the app's own timer, which ends keeping-awake whatever the holds
    bool keepScreenOn = false;        // the screen is kept on now
    // Other programs' inhibitors; absent when the login manager could not be asked.
    std::optional<std::vector<Inhibitor>> blockers;
    // False only in the last document, written on the way out.
    bool appRunning = true;
};

// The status file the command reads: one JSON object, every key always present.
namespace Status {

nlohmann::json document(const StatusFacts& facts);

// Writes the document compactly with sorted keys, by one rename; gives the error text.
std::optional<std::string> write(const nlohmann::json& document,
                                 const std::string& support = Paths::support(),
                                 const std::string& path = Paths::status());

} // namespace Status

// "nominal", "fair", "serious", or "critical" for 3 and anything else.
std::string thermalName(int state);

} // namespace owl
