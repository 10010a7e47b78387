#pragma once

#include "platform/ScreenKeeper.h"

#include <sys/types.h>

#include <string>

namespace owl {

// Keeps the screen on with an idle inhibitor of the user's own: a child `systemd-inhibit --what=idle`
// that logind's stock policy allows every local session without a password. The child ends with
// this process, even when it is killed, so a crash never leaves the screen on for good.
class IdleInhibitor final : public ScreenKeeper {
public:
    explicit IdleInhibitor(std::string systemdInhibit);
    ~IdleInhibitor() override;
    IdleInhibitor(const IdleInhibitor&) = delete;
    IdleInhibitor& operator=(const IdleInhibitor&) = delete;

    bool keepOn(bool on) override;
    bool keepingOn() const override;

private:
    void stop();
    std::string tool_;
    mutable pid_t child_ = -1;
};

} // namespace owl
