#pragma once

#include "base/Paths.h"
#include "platform/AdminError.h"
#include "platform/Alerts.h"

#include <string>
#include <vector>

namespace owl {

class AdminRunner;
class BundleFiles;
class LoginSwitch;
class Pasteboard;
class PreferencesStore;
struct ToolTable;

// Who uninstalls and the places uninstall clears.
struct UninstallSetting {
    std::string loginName;                  // the current user's short login name
    std::string sudoers = Paths::sudoers(); // the password-free rule file
    std::string command = Paths::command(); // the installed command-line tool
    std::string support = Paths::support(); // the support folder, removed with the settings
    bool testMode = false;
    std::optional<std::string> pmsetHelper; // the root-owned helper the rule names, where there is one
    std::string userCommand = Paths::userCommand(); // the command setup installed without a password
    std::string bundleLink = Paths::bundleLink();   // setup's link to the app, for installed commands
};

// Removes everything the app put on the machine after one confirmation: switches lid sleep back if
// the app left it off, removes this account's rule line and the command (one administrator prompt,
// or a command for a terminal where no prompt can open), turns open at login off, forgets the
// settings and moves the app to the Trash. Sleep goes back only once the rest is sure to follow.
// Main thread only.
class Uninstaller {
public:
    Uninstaller(Alerts& alerts, Pasteboard& pasteboard, AdminRunner& admin, PreferencesStore& preferences,
                LoginSwitch& login, BundleFiles& files, const ToolTable& tools, UninstallSetting setting);

    // True when the app has been uninstalled and must now terminate without restoring sleep again;
    // false when the user cancelled or a step stopped it (nothing after that step was done).
    bool run();

private:
    std::optional<AdminError> runAsRoot(const std::string& script);
    std::optional<AdminError> runInTerminal(const std::string& script);

    Alerts& alerts_;
    Pasteboard& pasteboard_;
    AdminRunner& admin_;
    PreferencesStore& preferences_;
    LoginSwitch& login_;
    BundleFiles& files_;
    const ToolTable& tools_;
    UninstallSetting setting_;
};

// The confirmation listing entries; turnsSleepBack and asksPassword add their sentences.
Alert uninstallConfirmation(const std::vector<std::string>& entries, bool turnsSleepBack, bool asksPassword);

} // namespace owl
