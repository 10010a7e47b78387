#pragma once

#include "linux/HelperSettings.h"
#include "linux/SleepSwitch.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace owl {

// Which holder keeps the computer awake for a caller: its own inhibitor, which logind's policy grants
// a local desktop session without a password, or the root one behind the sudoers rule (SSH sessions,
// sessions without a seat, machines whose policy says otherwise); none where no login manager answers,
// so nothing can hold the machine awake and no password would help.
enum class SwitchPath { own, root, none };

std::string_view switchPathName(SwitchPath path);
std::optional<SwitchPath> parseSwitchPath(std::string_view text);

// What decides the path without asking logind.
struct PathFacts {
    bool callerIsRoot = false;
    bool runtimeFolder = false;           // the caller has a private runtime folder for its record
    std::optional<SwitchPath> remembered; // a recent answer of logind's, still fresh
};

// The path the facts settle; absent when logind has to be asked.
std::optional<SwitchPath> settledPath(const PathFacts& facts);

// How long logind's answer is reused: the policy seldom changes, and asking costs a process.
inline constexpr std::time_t pathAnswerLifetime = 60;

// The answer remembered in the caller's folder, if younger than pathAnswerLifetime at now.
std::optional<SwitchPath> rememberedPath(const HelperSettings& settings, std::time_t now);
void rememberPath(const HelperSettings& settings, SwitchPath path);

// The path a switch takes now: settled by the facts, else logind's answer to a trial inhibitor that
// ends at once, remembered. The one decision the app, the command and setup all read (pmset -g switch).
// A root answer is tried once more to tell none from it; why holds the trial's words for none.
SwitchPath switchPath(const HelperSettings& settings, std::string* why = nullptr);

// disablesleep as the caller, with its own holder. On: the own holder, or status pmsetNeedsRoot
// (remembering the refusal) when logind will not grant it. Off: ends the own holder, then status
// pmsetNeedsRoot when the root holder is on too.
SwitchOutcome ownSwitch(const HelperSettings& settings, bool disable);

} // namespace owl
