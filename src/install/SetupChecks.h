#pragma once

#include "base/Paths.h"
#include "install/Plans.h"
#include "system/Run.h"

#include <optional>
#include <string>

namespace owl {

class Clock;
class PreferencesStore;
struct ToolTable;

// What setup installs from the bundle, and where it goes.
struct SetupPaths {
    std::string commandSource;                    // the command among the bundle's resources
    std::optional<std::string> pmsetHelperSource; // the helper the rule names, where pmset is one
    std::string command = Paths::command();
    std::string userCommand = Paths::userCommand(); // the command installed without root
    std::string bundle;                             // the app the commands' helpers are in
    std::string bundleLink = Paths::bundleLink();   // setup's link to it, for an installed command
    std::optional<std::string> packagedCommand;     // the package's own, which its manager updates
    std::string sudoers = Paths::sudoers();
    // Where setup saves its script for a terminal when no password prompt can open.
    std::string terminalScript = Paths::support() + "/setup.sh";
};

// The paths for the bundle at bundlePath; pmsetHelper where the rule names the bundle's own pmset
// helper, installed root-owned, rather than the system's pmset.
SetupPaths setupPathsFor(const std::string& bundlePath, bool pmsetHelper);

// The same for this platform: the helper on Linux, the system's pmset on macOS.
SetupPaths hostSetupPaths(const std::string& bundlePath);

// Whether setup is needed, and what it would offer. Main thread only: the checks run their commands
// synchronously.
class SetupChecks {
public:
    SetupChecks(const ToolTable& tools, const Clock& clock, PreferencesStore& preferences, SetupPaths paths);

    // Whether sudo grants the switch without a password now; an answer younger than 2 seconds of
    // uptime is reused.
    bool ruleWorks();
    // Asks sudo afresh and keeps the answer; what sudo said.
    RunResult checkRule();
    // Whether this session may switch with its own inhibitor, no rule needed (pmset -g switch, which
    // keeps logind's answer a minute); an answer younger than 2 seconds of uptime is reused.
    bool ownSwitchWorks();
    // Why nothing here can keep the computer awake, whatever setup installs (pmset -g switch said none:
    // no login manager answers); nothing when something can. Reuses ownSwitchWorks' answer.
    std::optional<std::string> noSwitchReason();
    // The package's own command is in place: it is the command, and setup installs no other.
    bool packagedCommandInPlace() const;
    // Where the command is installed: the package's, the root-owned or the user's copy; "" for none.
    std::string installedCommand() const;
    // Whether an installed command differs from the bundle's copy; a missing one never does.
    bool toolNeedsUpdate() const;
    // A switch works (the rule or the session's own) and the installed command, if any, is current.
    bool setupComplete();
    // The installed command is outdated and setup was not yet closed for this version.
    bool offerSetupAgain() const;
    // What the setup window offers now.
    SetupMode setupMode();
    // Setup would only install the command: the menu offers that on its own.
    bool offerInstallCommand();

    const SetupPaths& paths() const { return paths_; }

private:
    const ToolTable& tools_;
    const Clock& clock_;
    PreferencesStore& preferences_;
    SetupPaths paths_;
    std::optional<bool> ruleAnswer_;
    double ruleCheckedAt_ = 0; // uptime of the answer
    const std::string& switchAnswer();
    std::optional<std::string> switchAnswer_; // pmset -g switch's words
    double ownCheckedAt_ = 0;
};

} // namespace owl
