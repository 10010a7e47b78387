#pragma once

#include "linux/ScreenWay.h"
#include "platform/ScreenKeeper.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace owl {

// Keeps the screen on through the first way that takes, in the order given (the desktop's own before
// logind's, which most desktops ignore), and through every way alongside as well (the X screensaver,
// which no desktop service suspends). A way that loses its hold hands over to the ways after it at the
// next look. Main thread only.
class ScreenKeepers final : public ScreenKeeper {
public:
    ScreenKeepers(std::vector<ScreenWay*> ways, std::vector<ScreenWay*> alongside);
    ~ScreenKeepers() override;
    ScreenKeepers(const ScreenKeepers&) = delete;
    ScreenKeepers& operator=(const ScreenKeepers&) = delete;

    // True while a way holds or is being asked; the log says which took, or why none could.
    bool keepOn(bool on) override;
    bool keepingOn() const override;

private:
    void tryFrom(std::size_t index) const;
    void answered(std::size_t index, bool took, const std::string& why) const;

    std::vector<ScreenWay*> ways_;
    std::vector<ScreenWay*> alongside_;
    // keepingOn() moves on to the next way when one lost its hold, so the state changes behind const.
    mutable bool wanted_ = false;
    mutable std::optional<std::size_t> asking_;
    mutable std::optional<std::size_t> holding_;
    mutable std::vector<std::string> refusals_;
};

} // namespace owl
