#include "agent/HoldText.h"

#include "base/Translation.h"
#include "logic/Holds.h"

#include <cmath>

namespace owl {

std::string shownHold(const Hold& hold) {
    // A rule's hold is said as the menu says it: "rule: while rsync runs".
    // TRANSLATORS: a hold made by a rule; %s is the rule's text, like "while rsync runs".
    const std::string name =
        hold.rule ? fill(tr("rule: %s"), {visibleText(hold.name)}) : visibleText(hold.name);
    if (!hold.why) {
        return name;
    }
    // TRANSLATORS: a hold's name, then why it keeps the machine awake.
    return fill(tr("%s \u2014 %s"), {name, visibleText(*hold.why)});
}

std::vector<std::string> holdCells(const Hold& hold, const LocalClock& clock) {
    const std::string pid = hold.pid ? std::to_string(*hold.pid) : std::string();
    // The files carry whole seconds; a fraction written by another tool must not shift a minute.
    const auto whole = [](std::optional<double> seconds) {
        return seconds ? std::optional<double>(std::trunc(*seconds)) : std::nullopt;
    };
    const auto until = whole(hold.until);
    std::string ends;
    if (hold.released) {
        Hold settled = hold;
        settled.released = whole(hold.released);
        settled.quiet = whole(hold.quiet);
        settled.until = until;
        // TRANSLATORS: what ends a released hold; %s is a time of day ("23:14" or "Thu 09:30").
        ends = fill(tr("released, ends %s"), {timeOfDay(*holdEnd(settled), clock)});
    } else if (until) {
        const std::string at = timeOfDay(*until, clock);
        const std::string left = shownDuration(*until - static_cast<double>(clock.now));
        ends = hold.pid
                   // TRANSLATORS: what ends a hold: %1$s a time of day, %2$s the time left ("2h 5m"),
                   // %3$s a process id.
                   ? fill(tr("until %1$s (%2$s left) or process %3$s exits"), {at, left, pid})
                   // TRANSLATORS: what ends a hold: %1$s a time of day, %2$s the time left ("2h 5m").
                   : fill(tr("until %1$s (%2$s left)"), {at, left});
    } else {
        // TRANSLATORS: what ends a hold; %s is a process id.
        ends = hold.pid    ? fill(tr("while process %s runs"), {pid})
               : hold.rule ? std::string(tr("while the rule holds"))
                           : std::string(tr("until released"));
    }
    if (hold.display) {
        // TRANSLATORS: what ends a hold (%s), and that the screen is kept on as well.
        ends = fill(tr("%s, screen on"), {ends});
    }
    return {shownHold(hold), hold.pid ? pid : "-", timeOfDay(hold.since, clock), ends};
}

} // namespace owl
