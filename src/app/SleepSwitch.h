#pragma once

#include "logic/Lid.h"
#include "system/SleepControl.h"

#include <optional>
#include <string_view>

namespace owl {

// The sleep setting and the commands around it, as the controller uses them. Every call blocks on its
// child process (or the password prompt) and logs its own failures.
class SleepSwitch {
public:
    virtual ~SleepSwitch() = default;
    // Whether sleep is disabled; absent when it cannot be read.
    virtual std::optional<bool> readSleepDisabled() = 0;
    // The lid; absent without one or when unreadable.
    virtual std::optional<Lid> readLid() = 0;
    // Switches the setting without a prompt (the own switch, else the rule); label starts the failure line.
    virtual QuietSwitch pmsetWithSudo(bool on, std::string_view label) = 0;
    // Switches it through the administrator prompt; main thread, returns once answered: nothing once it
    // switched, else what the prompt came to (adminPromptCancelled when the user dismissed it).
    virtual std::optional<AdminError> pmsetAsAdmin(bool on, std::string_view label) = 0;
    // Puts the machine to sleep now.
    virtual void sleepNow(std::string_view label) = 0;
    // Turns the displays off.
    virtual void displayOff() = 0;
    // Runs the user's before-sleep script, waiting at most limit seconds.
    virtual void beforeSleep(std::string_view reason, std::optional<int> batteryPercent, bool lidClosed,
                             double limit) = 0;
};

} // namespace owl
