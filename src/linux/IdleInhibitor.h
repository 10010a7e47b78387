#pragma once

#include "linux/ScreenWay.h"

#include <sys/types.h>

#include <string>

namespace owl {

// Keeps the screen on with logind's idle lock of the user's own: a child `systemd-inhibit --what=idle`
// that logind's stock policy allows every local session without a password. The child ends with
// this process, even when it is killed, so a crash never leaves the screen on for good. Screen lockers
// of sway and other bare compositors heed it; GNOME and KDE do not, so it comes last.
class IdleInhibitor final : public ScreenWay {
public:
    explicit IdleInhibitor(std::string systemdInhibit);
    ~IdleInhibitor() override;
    IdleInhibitor(const IdleInhibitor&) = delete;
    IdleInhibitor& operator=(const IdleInhibitor&) = delete;

    std::string name() const override;
    void take(Answer answer) override;
    void release() override;
    bool holding() override;

private:
    std::string tool_;
    pid_t child_ = -1;
};

} // namespace owl
