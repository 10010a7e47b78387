#pragma once

#include "platform/Inhibitors.h"

struct sd_bus;

namespace owl {

// logind's ListInhibitors over the system bus (DBUS_SYSTEM_BUS_ADDRESS may name another one), asked
// in this process: no child. The connection is kept between calls and opened again after a failure; a
// call waits two seconds at most.
class LogindInhibitors final : public Inhibitors {
public:
    LogindInhibitors() = default;
    ~LogindInhibitors() override;
    LogindInhibitors(const LogindInhibitors&) = delete;
    LogindInhibitors& operator=(const LogindInhibitors&) = delete;

    std::optional<std::vector<Inhibitor>> list() override;

private:
    void drop();
    sd_bus* bus_ = nullptr;
};

} // namespace owl
