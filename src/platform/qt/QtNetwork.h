#pragma once

#include "platform/Network.h"

namespace owl {

// The network role on the desktop: Qt's network information through the networkmanager backend,
// else the glib one; where neither loads, the rtnetlink default-route watch. The choice is logged.
class QtNetwork final : public Network {
public:
    std::unique_ptr<PathMonitor> pathMonitor() override;
};

} // namespace owl
