#pragma once

#include "linux/HelperSettings.h"
#include "linux/InhibitorList.h"
#include "linux/SleepHolder.h"
#include "ui/Copy.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace owl {

// How a switch ended: the tool's exit status and, on failure, the reason for standard error.
struct SwitchOutcome {
    int status = 0;
    std::string message;
};

// How the holder's inhibitor shows in logind's list, and the trial's that only asks.
inline constexpr std::string_view holderWho = "Owlstay";
inline constexpr std::string_view holderWhy = Copy::keepingAwake.xdg;
inline constexpr std::string_view holderTrialWhy = "Checking that this session may keep the computer awake";

// How the holder's words begin when no login manager answers (it exits Statuses::noLoginManager).
inline constexpr std::string_view noLoginManagerWords = "no login manager";

// The holder program, beside the helper that starts it (the copy root runs has its own beside it).
inline constexpr std::string_view holderProgram = "owlstay-holder";

// The holder this helper starts for settings' state folder: the program and the folder.
std::vector<std::string> holderCommand(const HelperSettings& settings);

// The holder recorded in settings' state folder as it must be: run by its owner, the exact command
// when this helper is the one that starts it, else (root's, seen by a user) the program by name.
HolderIdentity holderIdentity(const HelperSettings& settings);

// Holders this helper started that no record names (a switch killed between the two, or a record
// lost): logind lists them as the holder's who and why, and each process is the holder command run
// by the holder's user. The recorded live holder is not among them.
std::vector<HolderRecord> unrecordedHolders(const HelperSettings& settings);

// Whether sleep is disabled: a live recorded holder, root's or the caller's own, or else any
// unrecorded one of either. Absent when a record cannot be read and no holder is known to be live.
// logind's list comes from busctl.
std::optional<bool> sleepDisabled(const HelperSettings& settings);

// logind's inhibitors, asked only when no record settles it; absent when logind cannot be asked.
using InhibitorLister = std::function<std::optional<std::vector<ListedInhibitor>>()>;

// The same with logind's list from list (the app asks in its own process, with no child).
std::optional<bool> sleepDisabled(const HelperSettings& settings, const InhibitorLister& list);

// disablesleep 1: starts the holder unless a live one is recorded, and returns once logind lists its
// inhibitor. A holder that fails or is not listed in time is ended and leaves no record.
SwitchOutcome disableSleep(const HelperSettings& settings);

// disablesleep 0: ends the recorded holder, if it still runs, and any unrecorded one, and removes
// the record.
SwitchOutcome enableSleep(const HelperSettings& settings);

} // namespace owl
