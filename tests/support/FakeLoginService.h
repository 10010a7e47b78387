/*
 * Models registration as a status that successful calls move and failing calls leave alone.
 * Setting refusal or unregisterFailure makes the matching call fail until the test clears it, and
 * the counters rise either way.
 */
#pragma once

#include "platform/LoginService.h"

namespace owl::test {

// A login-item service whose answers are set by the test; counts what was asked of it.
class FakeLoginService final : public LoginService {
public:
    std::optional<std::string> registerApp() override {
        ++registrations;
        if (refusal) {
            return refusal;
        }
        // Taken from a field so that registering can succeed and still leave a status other than
        // enabled.
        current = afterRegistering;
        return std::nullopt;
    }
    std::optional<std::string> unregisterApp() override {
        ++unregistrations;
        if (unregisterFailure) {
            return unregisterFailure;
        }
        current = LoginStatus::notRegistered;
        return std::nullopt;
    }
    LoginStatus status() override { return current; }
    void openLoginItemsSettings() override { ++settingsOpened; }

    LoginStatus current = LoginStatus::notRegistered;
    LoginStatus afterRegistering = LoginStatus::enabled;
    std::optional<std::string> refusal;
    std::optional<std::string> unregisterFailure;
    int registrations = 0;
    int unregistrations = 0;
    int settingsOpened = 0;
};

} // namespace owl::test
