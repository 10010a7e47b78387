/*
 * Answers the two polled readings, the sleep setting and the lid, inside this process. Each rests
 * partly on a value kept with the time it was read, which is read anew once Kept::fresh turns it
 * down. lock_ guards both kept values, so the two methods may run on different threads.
 */
#include "linux/InProcessSleepSwitch.h"

#include "linux/LidState.h"
#include "linux/SleepSwitch.h"

namespace owl {

InProcessSleepSwitch::InProcessSleepSwitch(SleepSwitch& helpers, HelperSettings settings,
                                           std::unique_ptr<Inhibitors> logind, std::function<double()> now)
    : helpers_(helpers), settings_(std::move(settings)), now_(std::move(now)), logind_(std::move(logind)) {}

std::optional<bool> InProcessSleepSwitch::readSleepDisabled() {
    // Handed over as a function, so logind is asked only if sleepDisabled comes to call it.
    return sleepDisabled(settings_, [this]() -> std::optional<std::vector<ListedInhibitor>> {
        std::lock_guard<std::mutex> guard(lock_);
        const double now = now_();
        if (!listed_.fresh(now)) {
            // A bus that cannot be reached is tried again only when the minute is up, too.
            listed_ = {logind_ ? logind_->list() : std::nullopt, now};
        }
        if (!listed_.value) {
            return std::nullopt;
        }
        std::vector<ListedInhibitor> entries;
        entries.reserve(listed_.value->size());
        for (const Inhibitor& each : *listed_.value) {
            entries.push_back({each.what, each.who, each.why, each.mode, each.uid, each.pid});
        }
        return entries;
    });
}

std::optional<Lid> InProcessSleepSwitch::readLid() {
    const auto closed = lidClosed(settings_.hostRoot);
    if (!closed) {
        return std::nullopt;
    }
    LidSettings settings;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const double now = now_();
        if (!lidSettings_.fresh(now)) {
            lidSettings_ = {readLidSettings(settings_.hostRoot), now};
        }
        // Copied under the lock, so closingLidSleeps can read the host's files below without
        // holding it.
        settings = lidSettings_.value;
    }
    return Lid{*closed, closingLidSleeps(settings, settings_.hostRoot)};
}

} // namespace owl
