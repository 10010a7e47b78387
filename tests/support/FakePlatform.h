#pragma once

#include "platform/AppShell.h"
#include "platform/Clock.h"
#include "platform/Notifications.h"
#include "platform/Platform.h"
#include "platform/RunningCopies.h"
#include "system/ToolTable.h"
#include "tests/support/FakeAdminRunner.h"
#include "tests/support/FakeHotkeyService.h"
#include "tests/support/FakeLoop.h"
#include "tests/support/FakeNetwork.h"
#include "tests/support/FakeNoticePanel.h"
#include "tests/support/FakePower.h"
#include "tests/support/FakePreferences.h"
#include "tests/support/FakeScreens.h"
#include "tests/support/FakeSounds.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace owl::test {

// A clock the test sets by hand.
class FakeClock final : public Clock {
public:
    double now() const override { return wall; }
    double uptime() const override { return up; }
    // Moves both clocks together: advance(60) from the defaults gives wall 1'750'000'060 and up
    // 1060. Writing wall alone acts out a clock change that leaves uptime untouched.
    void advance(double seconds) {
        wall += seconds;
        up += seconds;
    }
    double wall = 1'750'000'000.0;
    double up = 1000.0;
};

// Records posts and delivers them to this process's observers, as the real one does.
class FakeNotifications final : public Notifications {
public:
    void post(std::string_view name) override {
        posted.emplace_back(name);
        // Handlers under one name run in the order they were registered. Inserting into a multimap
        // keeps iterators valid, so a handler may call observe; one added under the same name
        // lands before last and runs in this same post.
        auto [first, last] = observers.equal_range(std::string(name));
        for (auto it = first; it != last; ++it) {
            it->second();
        }
    }
    void observe(std::string_view name, std::function<void()> handler) override {
        observers.emplace(std::string(name), std::move(handler));
    }
    std::vector<std::string> posted;
    std::multimap<std::string, std::function<void()>> observers;
};

class FakeRunningCopies final : public RunningCopies {
public:
    std::vector<RunningCopy> running(std::string_view bundleID) override {
        asked.emplace_back(bundleID);
        // The answer is the same list whatever bundleID is asked for; asked shows which one it
        // was.
        return copies;
    }
    std::vector<RunningCopy> copies;
    std::vector<std::string> asked;
};

class FakeAppShell final : public AppShell {
public:
    void becomeAccessory() override { accessory = true; }
    bool hasDisplay() const override { return display; }
    std::string bundlePath() const override { return bundle; }
    bool accessory = false;
    bool display = false;
    std::string bundle = "/Applications/Owlstay.app";
};

// Every fake role together, and the Platform that lends them to the core.
struct FakePlatform {
    FakeLoop loop;
    FakeClock clock;
    FakeNotifications notifications;
    FakeRunningCopies copies;
    FakeAppShell shell;
    ToolTable tools = macOSTools();
    FakeHotkeyService hotkeys;
    FakePower power;
    FakeNetwork network;
    FakeAdminRunner admin;
    FakePreferences preferences;
    FakeNoticePanel notices;
    FakeScreens screens;
    FakeSounds sounds;
    FakeLocalTime localTime;
    // Must stay the last member: members are built in declaration order and destroyed in reverse,
    // so the roles passed here exist before platform and outlive it.
    Platform platform{loop,    clock, notifications, copies,  shell,   tools,  hotkeys,  power,
                      network, admin, preferences,   notices, screens, sounds, localTime};
};

} // namespace owl::test
