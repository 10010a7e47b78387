/*
 * Carries path reports from the platform's monitor to a handler by way of the main loop. The
 * monitor's callback only posts; the posted task checks a shared flag first, so one still queued
 * when the watch is destroyed does nothing.
 */
#include "system/NetworkWatch.h"

#include "platform/Loop.h"
#include "platform/Network.h"
#include "system/Log.h"

namespace owl {

// What the posted reports share with the watch; touched on the main thread only.
struct NetworkWatch::Shared {
    Handler handler;
    bool live = true;
};

NetworkWatch::NetworkWatch(Network& network, Loop& loop, Handler handler)
    : shared_(std::make_shared<Shared>(Shared{std::move(handler)})), monitor_(network.pathMonitor()) {
    if (!monitor_) {
        log("network: no network monitor on this system; the offline guard cannot fire");
        return;
    }
    // Captures the shared state instead of this, because a queued task can outlive the watch.
    running_ = monitor_->start([&loop, shared = shared_](bool satisfied) {
        loop.post([shared, satisfied] {
            if (shared->live) {
                shared->handler(satisfied);
            }
        });
    });
    if (!running_) {
        log("network: the network monitor could not start; the offline guard cannot fire");
    }
}

NetworkWatch::~NetworkWatch() {
    shared_->live = false;
    if (monitor_) {
        monitor_->cancel();
    }
}

std::optional<std::string> networkLogLine(std::optional<bool> previous, bool online) {
    // An absent previous value equals neither true nor false, so the first report passes.
    if (previous == online) {
        return std::nullopt;
    }
    return std::string("network: ") + (online ? "online" : "offline");
}

} // namespace owl
