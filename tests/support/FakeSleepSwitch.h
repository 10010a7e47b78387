#pragma once

#include "app/SleepSwitch.h"

#include <optional>
#include <string>
#include <vector>

namespace owl::test {

// A machine's sleep setting and lid as the test sets them; records every command asked for.
class FakeSleepSwitch final : public SleepSwitch {
public:
    std::optional<bool> readSleepDisabled() override {
        return readable ? std::optional<bool>(disabled) : std::nullopt;
    }
    std::optional<Lid> readLid() override { return lid; }
    QuietSwitch pmsetWithSudo(bool on, std::string_view label) override {
        calls.push_back("sudo " + std::string(on ? "1 " : "0 ") + std::string(label));
        if (ownEndFails && !on) {
            return QuietSwitch::failed;
        }
        if (noLoginManager && on) {
            return QuietSwitch::impossible;
        }
        if (ruleWorks) {
            disabled = on;
        }
        return ruleWorks ? QuietSwitch::done : QuietSwitch::needsPassword;
    }
    std::optional<AdminError> pmsetAsAdmin(bool on, std::string_view label) override {
        calls.push_back("admin " + std::string(on ? "1 " : "0 ") + std::string(label));
        if (promptAnswered) {
            disabled = on;
            return std::nullopt;
        }
        return promptFailure;
    }
    void sleepNow(std::string_view label) override { calls.push_back("sleepnow " + std::string(label)); }
    void displayOff() override { calls.push_back("displayoff"); }
    void beforeSleep(std::string_view reason, std::optional<int> battery, bool lidClosed,
                     double limit) override {
        calls.push_back("before-sleep " + std::string(reason) + " " +
                        (battery ? std::to_string(*battery) : std::string("-")) +
                        (lidClosed ? " closed " : " open ") + std::to_string(static_cast<int>(limit)));
    }

    bool disabled = false;
    bool readable = true;
    std::optional<Lid> lid = Lid{false, true};
    bool ruleWorks = true;
    bool ownEndFails = false;    // the session's own holder will not end: no prompt can help
    bool noLoginManager = false; // nothing can hold the machine: switching on is impossible
    bool promptAnswered = true;
    // What an unanswered prompt came to: dismissed, unless a test says otherwise.
    AdminError promptFailure{adminPromptCancelled, "User canceled."};
    std::vector<std::string> calls;
};

} // namespace owl::test
