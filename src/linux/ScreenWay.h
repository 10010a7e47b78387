#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace owl {

// Why, as the desktop shows it beside the app among what keeps the screen on.
constexpr std::string_view keepingScreenOnWhy = "Keeping the screen on";

// One way of keeping the screen on: the desktop portal, the desktop's screensaver service, logind's idle
// lock, the X screensaver. Main thread only.
class ScreenWay {
public:
    using Answer = std::function<void(bool took, const std::string& why)>;

    virtual ~ScreenWay() = default;
    // How the log names it.
    virtual std::string name() const = 0;
    // Asks to keep the screen on; answer runs once, perhaps before take returns, with why it could not.
    virtual void take(Answer answer) = 0;
    // Lets go of what take got; an answer still to come then never runs.
    virtual void release() = 0;
    // Whether what take got still holds; a way that lost it logs why, once.
    virtual bool holding() = 0;
};

} // namespace owl
