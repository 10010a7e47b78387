#pragma once

#include <functional>
#include <memory>

namespace owl {

// Follows the system's network path over all interfaces.
class PathMonitor {
public:
    // satisfied: the path can carry traffic (any other status counts as not).
    using Handler = std::function<void(bool satisfied)>;

    // Cancels.
    virtual ~PathMonitor() = default;
    // Starts reporting: once soon after the start, then on every change, one report at a time and
    // in order, on the monitor's own thread. False when the monitor cannot run here.
    virtual bool start(Handler handler) = 0;
    // Stops reporting; no report is delivered once this returns. Harmless when not started.
    virtual void cancel() = 0;
};

// The platform's network role.
class Network {
public:
    virtual ~Network() = default;
    // A new, not yet started monitor for all interfaces.
    virtual std::unique_ptr<PathMonitor> pathMonitor() = 0;
};

} // namespace owl
