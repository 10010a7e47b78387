#pragma once

namespace owl {

// Keeps the screen from dimming and blanking while it is asked to, without any password. Main thread.
class ScreenKeeper {
public:
    virtual ~ScreenKeeper() = default;
    // Starts or stops keeping the screen on; false when it cannot (logged by the implementation).
    virtual bool keepOn(bool on) = 0;
    // Whether the screen is kept on now.
    virtual bool keepingOn() const = 0;
};

} // namespace owl
