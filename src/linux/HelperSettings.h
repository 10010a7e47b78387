#pragma once

#include "base/Environment.h"
#include "system/ToolTable.h"

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace owl {

// Where the pmset and ioreg helpers look for the machine's state and the tools they run.
//
// Outside test mode these are the real places. In test mode (OWL_DRY_SLEEP=1), and never when
// sudo or pkexec started the process, these variables move them to fixtures:
//   OWL_HOST_ROOT=DIR     DIR stands in for / when reading /proc/acpi, /sys and /etc, and holds
//                         the state folder DIR/run/owlstay and the user's DIR/run/user/owlstay;
//   OWL_DRY_TOOLS=DIR     owlstay-holder, busctl, systemctl and xset resolve to DIR/<name>;
//   OWL_PRETEND_ROOT=1|0  the caller counts as root (1) or not (0), whatever its user;
//   OWL_LOCK_WAIT_MS=N    a switch waits at most N ms for another one to let go of the lock.
// In test mode the holder belongs to the user running the tests rather than root.
// Process identity (/proc/PID/stat) is always read from the real /proc: the holder is real.
struct HelperSettings {
    std::string hostRoot;    // prefix for the host's files; "" is the real root
    std::string stateFolder; // the holder's record lives here
    // The caller's own holder: its record lives in $XDG_RUNTIME_DIR/owlstay ("" when the caller has
    // no runtime folder, or runs through sudo or pkexec, whose environment is not to be trusted).
    std::string userFolder;
    // The caller's login session (XDG_SESSION_ID, letters and digits), which logind's answer about
    // its own holder holds for: an SSH session and the desktop of one user get different answers.
    std::string session;
    uid_t user = 0; // the caller, who owns its own holder
    // The user a switch is made for: the caller, or the one sudo or pkexec names for root.
    uid_t asker = 0;
    // In a copy made for the other holder (ownHolder), the first one's folder: the holder recorded
    // there is never taken for an unrecorded one of this.
    std::string otherFolder;
    ToolTable tools;                 // absolute paths of the tools the helpers run
    std::optional<bool> pretendRoot; // test mode: the caller's root-ness, overriding its user
    uid_t holderOwner = 0;           // the user the holder runs as, which logind lists for it
    // Longer than a switch holds the lock (a few instructions), far shorter than the app's patience.
    std::chrono::milliseconds lockWait{10000};

    // Path of an absolute host path such as "/sys/class/drm" under hostRoot.
    std::string host(const std::string& path) const { return hostRoot + path; }
    // Whether the caller may change the system-wide setting.
    bool callerIsRoot() const;
    // The same settings for the caller's own holder: its folder, owned by the caller.
    HelperSettings ownHolder() const;
};

// The settings for the environment env (processEnv for the real process).
HelperSettings helperSettings(const EnvLookup& env);

} // namespace owl
