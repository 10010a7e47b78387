#pragma once

#include "ui/LoginSwitch.h"

namespace owl {

class LoginAgent;
class LoginService;
class PreferencesStore;

// Opens the app at login: through the system's login-item service, or, when the system refuses,
// through a per-user agent file. Remembers in the preferences which of the two it used. Main thread
// only. In test mode nothing is registered, written or removed; a log line says what would have been.
class LoginItem final : public LoginSwitch {
public:
    LoginItem(LoginService& service, LoginAgent& agent, PreferencesStore& preferences, bool testMode);

    // On while the service reports enabled or waiting for approval, or while the agent file exists.
    bool isOn() override;
    // Turns opening at login on or off; every outcome is logged, nothing is reported.
    void set(bool on) override;

private:
    void turnOn();
    void turnOff();

    LoginService& service_;
    LoginAgent& agent_;
    PreferencesStore& preferences_;
    bool testMode_;
};

} // namespace owl
