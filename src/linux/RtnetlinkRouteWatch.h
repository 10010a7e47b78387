#pragma once

#include "platform/Network.h"

#include <optional>
#include <thread>

namespace owl {

// True when the routing tables hold a usable default route (IPv4 or IPv6, unicast, its link not
// down); absent when the kernel cannot be asked.
std::optional<bool> hasDefaultRoute();

// A path monitor that counts the network as usable while a default route exists. It listens for
// route, address and link changes on an rtnetlink socket from its own thread and asks the routing
// tables afresh after each burst, since the kernel drops routes silently when a link goes down.
class RtnetlinkRouteWatch final : public PathMonitor {
public:
    RtnetlinkRouteWatch() = default;
    ~RtnetlinkRouteWatch() override;
    RtnetlinkRouteWatch(const RtnetlinkRouteWatch&) = delete;
    RtnetlinkRouteWatch& operator=(const RtnetlinkRouteWatch&) = delete;

    // Reports the first value at once and then only changes.
    bool start(Handler handler) override;
    void cancel() override;

private:
    void watch(Handler handler);

    int events_ = -1;
    int stop_ = -1;
    std::thread thread_;
};

} // namespace owl
