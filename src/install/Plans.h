#pragma once

#include "base/Paths.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace owl {

// What setup installs.
struct InstallPlan {
    std::optional<std::string> ruleUser;  // account whose rule line is written; none = no rule
    std::optional<std::string> cliSource; // the command inside the bundle; none = not installed
    std::string sudoersFile = Paths::sudoers();
    std::string cliDestination = Paths::command();
    bool asRoot = true; // installed files are owned by root and the admin group
    // The pmset helper inside the bundle, installed root-owned at the tool table's pmset path before
    // the rule that names it; set only where the platform's pmset is that helper.
    std::optional<std::string> pmsetHelperSource;
};

// What uninstall removes.
struct UninstallPlan {
    bool turnOff = false;                // switch disablesleep back to 0 first
    std::optional<std::string> ruleUser; // account whose rule line goes; none = rule file left alone
    std::vector<std::string> files;      // files to delete
    // The root-owned pmset helper the rule names, where the platform has one: deleted with its folder
    // once no account's line is left in the rule file, so another account's rule keeps working.
    std::optional<std::string> pmsetHelper;
    std::string sudoersFile = Paths::sudoers();
    bool asRoot = true;
};

// What the setup window offers.
enum class SetupMode {
    finish,         // the rule, and optionally the command and open at login
    updateCommand,  // replace an installed command that differs from the bundle's
    installCommand, // the command only; the rule already works
    finishOwn,      // no rule needed: the session's own switch works; the command and open at login
                    // without a password, the rule for SSH sessions as an option
    noSwitch,       // nothing here can keep the computer awake (no login manager): why, and nothing to do
};

// The case name, as log lines give it.
std::string_view setupModeName(SetupMode mode);

// ownWorks: the session may switch with its own inhibitor, no rule needed.
SetupMode setupModeFor(bool ruleWorks, bool ownWorks, bool toolPresent, bool toolDiffers);

} // namespace owl
