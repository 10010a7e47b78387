#pragma once

#include "system/ToolTable.h"

#include <optional>
#include <string>

namespace owl::command {

// How the command switched keeping awake on.
struct SwitchedOn {
    int status = 0;      // 0, 1 (failed) or 3 (not set up); the reasons are printed
    bool madeIt = false; // this call started it (no live holder of the path it took)
    std::string tool;    // the helper it ran, for undoing it
    bool throughSudo = false;
    std::string sudo;
};

// Whether the holder that the own switch uses (the session's own, or root's for root) provably keeps
// the machine awake already, as the helper itself would find it: its record names a live holder by pid,
// start time, user and command line, logind's remembered answer for this session is no refusal, and
// logind lists the holder's inhibitor.
bool ownHolderLive(const ToolTable& tools);

// Switches sleep off for the machine: with the session's own inhibitor where the system grants one
// (no password), else through the password-free rule.
SwitchedOn switchOn(const ToolTable& tools);

// Undoes what switchOn made; says so when it cannot.
void undoSwitch(const SwitchedOn& made);

} // namespace owl::command
