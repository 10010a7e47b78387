#include "agent/HoldText.h"

#include <cmath>

namespace owl {

std::string shownHold(const Hold& hold) {
    // A rule's hold is said as the menu says it: "rule: while rsync runs".
    std::string text = (hold.rule ? "rule: " : "") + visibleText(hold.name);
    if (hold.why) {
        text += " \u2014 " + visibleText(*hold.why);
    }
    return text;
}

std::vector<std::string> holdCells(const Hold& hold, const LocalClock& clock, int quietMinutes) {
    const std::string pid = hold.pid ? std::to_string(*hold.pid) : std::string();
    // The files carry whole seconds; a fraction written by another tool must not shift a minute.
    const auto until = hold.until ? std::optional<double>(std::trunc(*hold.until)) : std::nullopt;
    std::string ends;
    if (hold.released) {
        double end =
            std::trunc(*hold.released) + (hold.quiet ? std::trunc(*hold.quiet) : quietMinutes * 60.0);
        if (until && *until < end) {
            end = *until;
        }
        ends = "released, ends " + timeOfDay(end, clock);
    } else if (until) {
        ends = "until " + timeOfDay(*until, clock) + " (" +
               shortDuration(*until - static_cast<double>(clock.now)) + " left)";
        if (hold.pid) {
            ends += " or process " + pid + " exits";
        }
    } else {
        ends = hold.pid    ? "while process " + pid + " runs"
               : hold.rule ? "while the rule holds"
                           : "until released";
    }
    if (hold.display) {
        ends += ", screen on";
    }
    return {shownHold(hold), hold.pid ? pid : "-", timeOfDay(hold.since, clock), ends};
}

} // namespace owl
