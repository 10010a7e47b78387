#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace owl {

// One request to keep the machine awake, made by a terminal session or agent through the command, or
// by one of the app's rules while its condition holds.
struct Hold {
    std::string id;                  // never empty; also names the hold's file
    std::string name;                // shown in the menu and log lines; the id when none was given
    std::optional<std::int64_t> pid; // the process whose life bounds the hold
    double since = 0;                // when the hold began
    std::optional<double> until;     // when it ends by itself
    std::optional<double> released;  // when the session let go; it still counts for the quiet time
    bool display = false;            // the hold also wants the screen kept on
    std::optional<std::string> why = std::nullopt; // the reason given for the hold, shown beside its name
    std::optional<std::string> rule = std::nullopt; // the id of the rule that holds it; none for a session's
    std::optional<double> quiet = std::nullopt;     // its quiet time after release; none: Limits::quietFor

    bool operator==(const Hold&) const = default;
};

} // namespace owl
