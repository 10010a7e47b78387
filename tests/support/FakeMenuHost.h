/*
 * Plays the menu's host in memory, so a test can see what a menu asks for without any of it taking
 * effect. The menu reads state and choices from fields the test fills in, and these reads leave no
 * line in calls. Only setChoice changes what a later read returns; the other actions just append
 * their line, so a test that toggles must update state itself. All actions share one list, which
 * keeps their order across different methods.
 */
#pragma once

#include "ui/MenuHost.h"

#include <string>
#include <vector>

namespace owl::test {

// A host whose state the test sets; records every call as a line ("toggle menu", "stayAwake 2 menu").
class FakeMenuHost final : public MenuHost {
public:
    MenuState menuState() const override { return state; }
    MenuChoices menuChoices() const override { return choices; }
    void setChoice(MenuChoice choice, bool on) override {
        switch (choice) {
        case MenuChoice::batteryGuard:
            choices.batteryGuard = on;
            break;
        case MenuChoice::heatGuard:
            choices.heatGuard = on;
            break;
        case MenuChoice::offlineGuard:
            choices.offlineGuard = on;
            break;
        case MenuChoice::unpluggedGuard:
            choices.unpluggedGuard = on;
            break;
        case MenuChoice::screenOffOnClose:
            choices.screenOffOnClose = on;
            break;
        case MenuChoice::keepScreenOn:
            choices.keepScreenOn = on;
            break;
        }
        // The choice is written as its enum number, so reordering MenuChoice changes the expected
        // lines: value 2 switched on gives "setChoice 2 on".
        calls.push_back("setChoice " + std::to_string(static_cast<int>(choice)) + (on ? " on" : " off"));
    }
    void toggle(std::string_view via) override { calls.push_back("toggle " + std::string(via)); }
    void stayAwake(std::optional<int> hours, std::string_view via) override {
        // Absent hours give "stayAwake untilOff menu", while a present 0 still gives "stayAwake 0
        // menu".
        calls.push_back("stayAwake " + (hours ? std::to_string(*hours) : std::string("untilOff")) + " " +
                        std::string(via));
    }
    void pollNow() override { calls.push_back("pollNow"); }
    void prepareMenu() override { calls.push_back("prepareMenu"); }
    void showSetup() override { calls.push_back("showSetup"); }
    void checkForUpdates() override { calls.push_back("checkForUpdates"); }
    void toggleAutoUpdates() override { calls.push_back("toggleAutoUpdates"); }
    void uninstall() override { calls.push_back("uninstall"); }
    void quit() override { calls.push_back("quit"); }
    void commandCopied() override { calls.push_back("commandCopied"); }
    void setRuleEnabled(const std::string& id, bool on) override {
        calls.push_back("setRuleEnabled " + id + (on ? " on" : " off"));
    }
    void editRules() override { calls.push_back("editRules"); }

    MenuState state;
    MenuChoices choices;
    std::vector<std::string> calls;
};

} // namespace owl::test
