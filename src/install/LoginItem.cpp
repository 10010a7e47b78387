/*
 * Turns opening at login on or off by asking the system service first and writing the agent file
 * only when the service refuses. Whether it is on is read from those two, not from the preference,
 * which just records the kind last set up and names it in the removal log line. Test mode stops
 * set before it changes anything, while isOn still asks the real service and file.
 */
#include "install/LoginItem.h"

#include "platform/LoginAgent.h"
#include "platform/LoginService.h"
#include "system/Log.h"
#include "system/Prefs.h"
#include "ui/Copy.h"

namespace owl {

LoginItem::LoginItem(LoginService& service, LoginAgent& agent, PreferencesStore& preferences, bool testMode)
    : service_(service), agent_(agent), preferences_(preferences), testMode_(testMode) {}

bool LoginItem::isOn() {
    const LoginStatus status = service_.status();
    if (status == LoginStatus::enabled || status == LoginStatus::requiresApproval) {
        return true;
    }
    return agent_.exists();
}

void LoginItem::set(bool on) {
    if (testMode_) {
        log(std::string("test mode: would turn open at login ") + (on ? "on" : "off"));
        return;
    }
    if (on) {
        turnOn();
    } else {
        turnOff();
    }
}

void LoginItem::turnOn() {
    // registerApp hands back a reason only when it refuses, so an empty result is the success
    // path.
    if (const auto refusal = service_.registerApp(); !refusal) {
        Prefs::setLoginItem(preferences_, std::string("service"));
        log("login item: registered with " + std::string(Copy::loginService));
        if (service_.status() == LoginStatus::requiresApproval) {
            service_.openLoginItemsSettings();
        }
        return;
    } else {
        log("login item: " + std::string(Copy::loginService) + " refused (" + *refusal + "), writing " +
            agent_.path());
    }
    // A failed write returns before the preference is touched, so the preference never names an
    // agent that was not written.
    if (const auto failure = agent_.write()) {
        log("login item: couldn't write " + std::string(Copy::loginAgent) + ": " + *failure);
        return;
    }
    // The agent is not started now; it takes effect at the next login.
    Prefs::setLoginItem(preferences_, std::string("agent"));
}

void LoginItem::turnOff() {
    // Both mechanisms are cleared whatever the preference says, so a leftover of either goes too.
    if (service_.status() != LoginStatus::notRegistered) {
        service_.unregisterApp();
    }
    if (agent_.exists()) {
        agent_.remove();
    }
    log("login item: removed (" + Prefs::loginItem(preferences_).value_or("kind unknown") + ")");
    Prefs::setLoginItem(preferences_, std::nullopt);
}

} // namespace owl
