#pragma once

#include <optional>
#include <string>

namespace owl {

// What the system's login-item service says about the app, with its numbers.
enum class LoginStatus {
    notRegistered = 0,
    enabled = 1,
    requiresApproval = 2, // registered, waiting for the user to allow it in the settings
    notFound = 3,         // registered, but the system cannot find the app it names
};

// The system's own way of opening the app at login.
class LoginService {
public:
    virtual ~LoginService() = default;
    // Registers the app to open at login; absent on success, else why the system refused.
    virtual std::optional<std::string> registerApp() = 0;
    // Removes the registration; absent on success, else why it failed.
    virtual std::optional<std::string> unregisterApp() = 0;
    // The registration as the system reports it now.
    virtual LoginStatus status() = 0;
    // Opens the settings where the user allows or removes login items.
    virtual void openLoginItemsSettings() = 0;
};

} // namespace owl
