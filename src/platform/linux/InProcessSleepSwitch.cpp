/*
 * Answers whether sleep is disabled and how the lid stands from within this process, using the
 * settings and the login manager's inhibitor list.
 */
#include "platform/linux/InProcessSleepSwitch.h"

#include "platform/linux/LidAction.h"
#include "platform/linux/LidState.h"
#include "platform/linux/SleepSwitch.h"

namespace owl {

InProcessSleepSwitch::InProcessSleepSwitch(SleepSwitch& helpers, HelperSettings settings,
                                           std::unique_ptr<Inhibitors> logind)
    : helpers_(helpers), settings_(std::move(settings)), logind_(std::move(logind)) {}

std::optional<bool> InProcessSleepSwitch::readSleepDisabled() {
    return sleepDisabled(settings_, [this]() -> std::optional<std::vector<ListedInhibitor>> {
        // Held until the lambda returns, so concurrent readers take turns with logind_.
        std::lock_guard<std::mutex> guard(logindLock_);
        const auto listed = logind_ ? logind_->list() : std::nullopt;
        // A null logind_ and a failed list() both land here; an empty list continues and yields an
        // empty vector.
        if (!listed) {
            return std::nullopt;
        }
        std::vector<ListedInhibitor> entries;
        entries.reserve(listed->size());
        for (const Inhibitor& each : *listed) {
            entries.push_back({each.what, each.who, each.why, each.mode, each.uid, each.pid});
        }
        return entries;
    });
}

std::optional<Lid> InProcessSleepSwitch::readLid() {
    const auto closed = lidClosed(settings_.hostRoot);
    // Tests presence, not value: an open lid (false) still produces a Lid.
    if (!closed) {
        return std::nullopt;
    }
    return Lid{*closed, closingLidSleeps(settings_.hostRoot)};
}

} // namespace owl
