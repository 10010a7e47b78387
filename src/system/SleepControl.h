#pragma once

#include "logic/Lid.h"
#include "platform/AdminError.h"
#include "system/TestMode.h"

#include <optional>
#include <string>
#include <string_view>

namespace owl {

class AdminRunner;
struct ToolTable;

// The one place that runs the power-management tools. Every operation blocks until its child or the
// prompt has ended. dry is test mode: no prompt, no sleep, no display change, each logged instead.

// Whether sleep is disabled system-wide: pmset -g, and the registry listing when that does not say.
// Absent when neither says.
std::optional<bool> readSleepDisabled(const ToolTable& tools);

// The lid from the registry listing; absent on a machine without one or when it cannot be read.
std::optional<Lid> readLid(const ToolTable& tools);

// How a switch made without a prompt ended: done; not done, where the password prompt may still do it;
// failed where no prompt can help: the session's own inhibitor would not end, and root's switch
// cannot end it either; or impossible: no login manager answers, so nothing here can hold the machine.
enum class QuietSwitch { done, needsPassword, failed, impossible };

// Switches disablesleep to 1 (on) or 0: where the tools allow it first as the user (an own inhibitor,
// no password), else through sudo -n and the password-free rule. A refusal is logged as
// label + ": sudo -n pmset failed (STATUS): OUTPUT", after what the user's own switch said.
QuietSwitch pmsetWithSudo(const ToolTable& tools, bool on, std::string_view label);

// The administrator command that switches disablesleep, character for character the one the sudoers
// rule allows.
std::string pmsetCommand(const ToolTable& tools, bool on);

// The same switch through the administrator prompt; a failure is logged after label. Nothing once it
// switched, else what the prompt came to.
std::optional<AdminError> pmsetAsAdmin(AdminRunner& admin, const ToolTable& tools, bool on,
                                       std::string_view label, bool dry = testMode());

// Runs one shell command line as root behind the password prompt. In test mode no prompt is shown
// and the outcome is that of a cancelled prompt.
std::optional<AdminError> runAsAdmin(AdminRunner& admin, std::string_view command, bool dry = testMode());

// Puts the machine to sleep at once; label starts the log line.
void sleepNow(const ToolTable& tools, std::string_view label, bool dry = testMode());

// Turns the displays off.
void displayOff(const ToolTable& tools, bool dry = testMode());

} // namespace owl
