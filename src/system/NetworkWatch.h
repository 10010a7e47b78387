#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace owl {

class Loop;
class Network;
class PathMonitor;

// Follows the network path for its whole life and hands every report, in order, to the handler on
// the main thread: true while the network is usable. Releasing the watch cancels the monitor; no
// handler call follows, not even for a report already on its way.
class NetworkWatch {
public:
    using Handler = std::function<void(bool online)>;

    // Create and release on the main thread.
    NetworkWatch(Network& network, Loop& loop, Handler handler);
    ~NetworkWatch();
    NetworkWatch(const NetworkWatch&) = delete;
    NetworkWatch& operator=(const NetworkWatch&) = delete;

    // False when the platform's monitor could not start (logged); the handler is then never called.
    bool running() const { return running_; }

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<PathMonitor> monitor_;
    bool running_ = false;
};

// The log line for a report: "network: online" or "network: offline" for the first report and
// whenever the value changes (previous is the value known before, absent before the first report);
// absent otherwise.
std::optional<std::string> networkLogLine(std::optional<bool> previous, bool online);

} // namespace owl
