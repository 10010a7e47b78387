/*
 * Builds the status document from a StatusFacts snapshot and saves it. document fills every key,
 * writing null where a fact is unknown, so a reader can tell "unknown" from "false" or "none". The
 * helpers above it each make one nested part. write is a separate step that takes the finished
 * JSON, makes the folder and then replaces the file.
 */
#include "agent/Status.h"

#include "agent/AtomicWrite.h"
#include "base/Names.h"
#include "logic/Durations.h"
#include "logic/HoldJson.h"
#include "logic/Numbers.h"

namespace owl {

namespace {

using nlohmann::json;

// Keeps the key in the document when the value is absent, as null.
template <typename T>
json orNull(const std::optional<T>& value) {
    return value ? json(*value) : json(nullptr);
}

json battery(const std::optional<Forecast>& forecast) {
    // Without a forecast the whole part is null; with one, the single readings in it may still be
    // null.
    if (!forecast) {
        return nullptr;
    }
    return {
        {"percent", forecast->percent},     {"on_battery", forecast->onBattery},
        {"charging", forecast->charging},   {"minutes_left", orNull(forecast->minutesLeft)},
        {"watts", orNull(forecast->watts)}, {"temperature_c", orNull(forecast->temperatureC)},
    };
}

json guards(const StatusFacts& facts) {
    // The battery floor is written whether or not its guard is on, while the offline limit doubles
    // as the switch: null means that guard is off, a number gives its limit in whole minutes.
    return {
        {"battery_floor", Limits::batteryFloor},
        {"battery", facts.batteryGuard},
        {"heat", facts.heatGuard},
        {"unplugged", facts.unpluggedGuard},
        {"offline_minutes",
         facts.offlineGuard ? json(static_cast<int>(Limits::offlineFor / 60)) : json(nullptr)},
        {"screen_off_on_close", facts.screenOffOnClose},
    };
}

json blockers(const std::optional<std::vector<Inhibitor>>& all) {
    // Null says the inhibitors are not known; an empty array says there are none.
    if (!all) {
        return nullptr;
    }
    json list = json::array();
    for (const Inhibitor& one : *all) {
        // Each inner list is a pair led by a string, which makes the JSON library build an object
        // rather than an array.
        list.push_back({{"what", one.what},
                        {"who", one.who},
                        {"why", one.why},
                        {"mode", one.mode},
                        {"uid", one.uid},
                        {"pid", one.pid}});
    }
    return list;
}

} // namespace

namespace Status {

json document(const StatusFacts& facts) {
    // An end too far out to be written as whole seconds comes from a malformed timer or hold; it
    // is left out like an unknown one.
    const auto until = facts.expectedEnd ? truncatedInt64(*facts.expectedEnd) : std::nullopt;
    // Made an array explicitly, since a default json value is null and would stay so without
    // holds.
    json holds = json::array();
    for (const auto& hold : facts.holds) {
        holds.push_back(toJson(hold));
    }
    // "left" depends on until, so the two are null together, but it is counted from the
    // untruncated end. "display_keeps_awake" needs an external display and a known lid, open or
    // closed; a missing forecast counts as not being on battery. A time that cannot be written as
    // whole seconds makes "at" 0.
    return {
        {"version", facts.version},
        {"at", truncatedInt64(facts.now).value_or(0)},
        {"app_running", facts.appRunning},
        {"awake", orNull(facts.awake)},
        {"until", orNull(until)},
        {"left", until ? json(shortDuration(*facts.expectedEnd - facts.now)) : json(nullptr)},
        {"via", orNull(facts.via)},
        {"lid", facts.lid ? json(facts.lid->closed ? "closed" : "open") : json(nullptr)},
        {"display_keeps_awake",
         facts.externalDisplay && facts.lid.has_value() && (!facts.forecast || !facts.forecast->onBattery)},
        {"battery", battery(facts.forecast)},
        {"thermal", thermalName(facts.thermalState)},
        {"online", orNull(facts.online)},
        {"hotspot", orNull(facts.hotspot)},
        {"guards", guards(facts)},
        {"holds", std::move(holds)},
        {"last_reason", orNull(facts.reason)},
        {"timer_until", orNull(facts.timerUntil ? truncatedInt64(*facts.timerUntil) : std::nullopt)},
        {"keep_screen_on", facts.keepScreenOn},
        {"blockers", blockers(facts.blockers)},
    };
}

std::optional<std::string> write(const json& document, const std::string& support, const std::string& path) {
    // The folder comes first, and an error there ends the call before the file is touched.
    if (auto error = makeFolders(support, privateFolderMode)) {
        return error;
    }
    return writeAtomically(path, compactJson(document), privateFileMode);
}

} // namespace Status

std::string thermalName(int state) {
    switch (state) {
    case 0:
        return "nominal";
    case 1:
        return "fair";
    case 2:
        return "serious";
    default:
        return "critical";
    }
}

} // namespace owl
