#pragma once

#include "base/Names.h"

#include <optional>
#include <string>
#include <string_view>

namespace owl {

// What a freshly started copy does about the copy in the Applications folder.
struct LaunchPlan {
    enum class Kind {
        offerUpdate,  // an older copy is installed; `from` is its version
        stay,         // this copy runs from the Applications folder
        handOff,      // the installed copy is as new or newer: hand over to it and quit
        offerInstall, // nothing is installed
    };
    Kind kind = Kind::stay;
    std::string from; // only for offerUpdate

    static LaunchPlan offerUpdate(std::string from) { return {Kind::offerUpdate, std::move(from)}; }
    static LaunchPlan stay() { return {Kind::stay, {}}; }
    static LaunchPlan handOff() { return {Kind::handOff, {}}; }
    static LaunchPlan offerInstall() { return {Kind::offerInstall, {}}; }

    bool operator==(const LaunchPlan& other) const {
        return kind == other.kind && (kind != Kind::offerUpdate || from == other.from);
    }
};

LaunchPlan launchPlan(bool inApplications, const std::optional<std::string>& installedVersion,
                      std::string_view thisVersion = Names::version);

} // namespace owl
