#pragma once

#include "agent/HoldsStore.h"
#include "app/Controller.h"
#include "system/Prefs.h"
#include "tests/support/FakeAboutPanel.h"
#include "tests/support/FakeActivity.h"
#include "tests/support/FakeInhibitors.h"
#include "tests/support/FakeLoginSwitch.h"
#include "tests/support/FakeMediaPlayers.h"
#include "tests/support/FakePasteboard.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FakeProcessList.h"
#include "tests/support/FakeScreenKeeper.h"
#include "tests/support/FakeSetupFlow.h"
#include "tests/support/FakeSleepSwitch.h"
#include "tests/support/FakeStatusItem.h"
#include "tests/support/FakeUpdateAdapter.h"
#include "tests/support/FakeUrlOpener.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/ManualQueue.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace owl::test {

// A controller on fake roles, a manual work queue and a fake clock; hold and status files are real
// files in a temporary folder.
class ControllerFixture : public ::testing::Test {
protected:
    ControllerFixture() { fake.power.battery(80, false); }

    ControllerFiles files() const { return {dir.path(), dir / "holds", dir / "status.json"}; }

    void make(std::vector<std::string> arguments = {}) {
        UpkeepParts upkeep;
        upkeep.setup = &setup;
        upkeep.packaged = packaged;
        if (withUpdater) {
            upkeep.makeUpdater = [this](std::function<bool()> canRelaunch) -> std::unique_ptr<UpdateAdapter> {
                auto adapter = std::make_unique<FakeUpdateAdapter>();
                adapter->canRelaunch = std::move(canRelaunch);
                updater = adapter.get();
                return adapter;
            };
        }
        upkeep.offerUpdateAtLaunch = [this] {
            ++updateOffers;
            return offersUpdate;
        };
        upkeep.uninstall = [this] {
            ++uninstalls;
            return uninstallRemoves;
        };
        controller =
            std::make_unique<Controller>(ControllerParts{fake.platform,
                                                         machine,
                                                         work,
                                                         activity,
                                                         browser,
                                                         files(),
                                                         MenuParts{&statusItem, &pasteboard, &about, &login},
                                                         upkeep,
                                                         std::move(arguments),
                                                         &inhibitors,
                                                         &screen,
                                                         {},
                                                         reads,
                                                         &processes,
                                                         &players});
    }

    // Makes the controller, launches it and lets the launch restoration and the first poll finish.
    void launch(std::vector<std::string> arguments = {}) {
        make(std::move(arguments));
        controller->applicationDidFinishLaunching();
        settle();
    }

    // Runs the work queue and the main loop until both are idle.
    void settle() {
        for (int round = 0; round < 50; ++round) {
            const int ran = work.runAll();
            fake.loop.drain();
            if (ran == 0 && work.tasks.empty()) {
                return;
            }
        }
        FAIL() << "the controller never settled";
    }

    // Time passes: the clock moves, due timers fire (the 5-second poll among them), work finishes.
    // Goes a second at a time, so each poll sees the clock of its own moment.
    void pass(double seconds) {
        while (seconds > 0) {
            const double step = std::min(seconds, 1.0);
            fake.clock.advance(step);
            fake.loop.advance(step);
            settle();
            seconds -= step;
        }
    }

    // A poll now, as the command's notification asks for one.
    void poll() {
        controller->pollNow();
        settle();
    }

    // Keeping awake switched on through the menu, settled.
    void switchOn() {
        controller->toggle("menu");
        settle();
    }

    Hold hold(const std::string& id, double sinceAgo, std::optional<std::int64_t> pid = std::nullopt) const {
        Hold h;
        h.id = id;
        h.name = id;
        h.pid = pid;
        h.since = fake.clock.now() - sinceAgo;
        return h;
    }
    void writeHold(const Hold& h) { ASSERT_FALSE(Holds::write(h, files().holds)); }
    std::vector<Hold> holdFiles() const { return Holds::readAll(files().holds); }

    // The lines logged since the last call, and forgets them; the notices' own "pop-up: " lines are
    // left out, since takeNotices checks the notices.
    std::vector<std::string> takeLog() {
        std::vector<std::string> lines;
        for (const std::string& line : log.lines()) {
            if (line.rfind("pop-up: ", 0) != 0) {
                lines.push_back(line);
            }
        }
        log.clear();
        return lines;
    }
    bool logged(const std::string& line) const { return log.contains(line); }
    bool loggedStarting(const std::string& prefix) const {
        const auto& lines = log.lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }
    // The titles and messages of the notices shown since the last call.
    std::vector<std::string> takeNotices() {
        std::vector<std::string> shown;
        for (std::size_t i = noticesSeen; i < fake.notices.opened.size(); ++i) {
            shown.push_back(fake.notices.opened[i].notice.title + " | " +
                            fake.notices.opened[i].notice.message);
        }
        noticesSeen = fake.notices.opened.size();
        return shown;
    }
    std::vector<std::string> takeCalls() {
        std::vector<std::string> calls = machine.calls;
        machine.calls.clear();
        return calls;
    }
    PreferencesStore& prefs() { return fake.preferences; }

    TempDir dir;
    LogRecorder log;
    FakePlatform fake;
    FakeSleepSwitch machine;
    ManualQueue work;
    WorkQueue* reads = nullptr; // where polls gather; none: the work queue
    FakeActivity activity;
    FakeUrlOpener browser;
    FakeStatusItem statusItem;
    FakePasteboard pasteboard;
    FakeAboutPanel about;
    FakeLoginSwitch login;
    FakeSetupFlow setup;
    FakeInhibitors inhibitors;
    FakeScreenKeeper screen;
    FakeProcessList processes;
    FakeMediaPlayers players;
    bool withUpdater = false;
    bool packaged = false;
    FakeUpdateAdapter* updater = nullptr;
    int updateOffers = 0;
    bool offersUpdate = false;
    int uninstalls = 0;
    bool uninstallRemoves = true;
    std::size_t noticesSeen = 0;
    std::unique_ptr<Controller> controller;
};

} // namespace owl::test
