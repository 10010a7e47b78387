/*
 * Turns the JSON text of a busctl reply into typed entries and searches them for one process's lid
 * block. Text that does not parse gives an empty list and so no match.
 */
#include "linux/InhibitorList.h"

#include <nlohmann/json.hpp>

namespace owl {

namespace {

// Compares whole parts between colons: "sleep" is found in "idle:sleep" but not in "sleepy".
bool hasWhat(std::string_view what, std::string_view wanted) {
    while (!what.empty()) {
        const auto colon = what.find(':');
        if (what.substr(0, colon) == wanted) {
            return true;
        }
        what.remove_prefix(colon == std::string_view::npos ? what.size() : colon + 1);
    }
    return false;
}

} // namespace

std::vector<ListedInhibitor> listedInhibitors(std::string_view busctlJson) {
    std::vector<ListedInhibitor> listed;
    // The false turns exceptions off: bad text gives a discarded value, which is no object and
    // fails the next test.
    const auto reply = nlohmann::json::parse(busctlJson, nullptr, false);
    if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_array() || reply["data"].empty() ||
        !reply["data"][0].is_array()) {
        return listed;
    }
    // Each inhibitor is (what, who, why, mode, uid, pid).
    for (const auto& entry : reply["data"][0]) {
        // Size and types are checked first because get throws on a wrong type. An odd entry is
        // dropped without losing the others.
        if (!entry.is_array() || entry.size() != 6 || !entry[0].is_string() || !entry[1].is_string() ||
            !entry[2].is_string() || !entry[3].is_string() || !entry[4].is_number_unsigned() ||
            !entry[5].is_number_unsigned()) {
            continue;
        }
        listed.push_back({entry[0].get<std::string>(), entry[1].get<std::string>(),
                          entry[2].get<std::string>(), entry[3].get<std::string>(),
                          entry[4].get<std::uint64_t>(), entry[5].get<std::uint64_t>()});
    }
    return listed;
}

bool listsLidInhibitor(std::string_view busctlJson, pid_t pid) {
    for (const ListedInhibitor& entry : listedInhibitors(busctlJson)) {
        // One entry has to carry both words; two separate locks of the same pid do not add up.
        if (hasWhat(entry.what, "sleep") && hasWhat(entry.what, "handle-lid-switch") &&
            entry.mode == "block" && entry.pid == static_cast<std::uint64_t>(pid)) {
            return true;
        }
    }
    return false;
}

} // namespace owl
