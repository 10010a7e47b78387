#pragma once

namespace owl {

// The "Open at login" switch as the menu sees it.
class LoginSwitch {
public:
    virtual ~LoginSwitch() = default;
    // Whether the app opens at login.
    virtual bool isOn() = 0;
    // Turns opening at login on or off; logs its own failures.
    virtual void set(bool on) = 0;
};

} // namespace owl
