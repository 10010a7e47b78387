#pragma once

#include "platform/Network.h"

namespace owl {

// The network role on the desktop: Qt's network information through the networkmanager backend,
// else the glib one; where neither loads, the rtnetlink default-route watch. The choice is logged.
// A headless process goes straight to the route watch: the desktop backends bring D-Bus, glib and a
// few megabytes of libraries that only a session needs.
class QtNetwork final : public Network {
public:
    explicit QtNetwork(bool desktop = true) : desktop_(desktop) {}
    std::unique_ptr<PathMonitor> pathMonitor() override;

private:
    bool desktop_;
};

} // namespace owl
