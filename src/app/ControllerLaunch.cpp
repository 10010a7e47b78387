// The launch wiring, the reveal notice, the menu's preparation and the update hooks.
#include "app/Controller.h"

#include "app/OpenUpdatePage.h"
#include "app/SetupFlow.h"
#include "app/UpdateAdapter.h"
#include "base/Names.h"
#include "base/Paths.h"
#include "logic/Durations.h"
#include "platform/AppShell.h"
#include "platform/Clock.h"
#include "platform/Notifications.h"
#include "system/Log.h"
#include "system/NetworkWatch.h"
#include "system/Power.h"
#include "system/Prefs.h"
#include "system/TestMode.h"
#include "ui/Copy.h"
#include "ui/MenuBar.h"

#include <algorithm>
#include <cstdio>

namespace owl {

namespace {

constexpr std::string_view setupArgument = Copy::setupOption;

// A forecast of 80 percent on battery at 41.5 degrees gives "80% on battery at 41.5 °C"; without a
// temperature it ends after "on battery".
std::string batteryPart(const std::optional<Forecast>& forecast) {
    if (!forecast) {
        return "none";
    }
    std::string part =
        std::to_string(forecast->percent) + "% " + (forecast->onBattery ? "on battery" : "on power");
    if (forecast->temperatureC) {
        char text[48];
        std::snprintf(text, sizeof text, " at %.1f °C", *forecast->temperatureC);
        part += text;
    }
    return part;
}

} // namespace

bool Controller::hasArgument(std::string_view argument) const {
    return std::find(parts_.arguments.begin(), parts_.arguments.end(), argument) != parts_.arguments.end();
}

// The battery part comes from the caller's forecast, while the thermal state is read here. With no
// forecast the line ends like "battery none, thermal state 0".
std::string Controller::startedLine(int hotkeyStatus, const std::optional<Forecast>& forecast) const {
    std::string line = "started " + std::string(Names::version) + " (" + platform_.shell.bundlePath() + ")";
    if (testMode()) {
        line += " in test mode";
    }
    line += ": hotkey " + std::string(Hotkey::label) + " " + Copy::hotkeyOutcome(hotkeyStatus);
    line += ", battery " + batteryPart(forecast) + ", thermal state " +
            std::to_string(thermalState(platform_.power));
    return line;
}

// Wires everything up in dependency order: the updater and hot key come before the log line that
// reports the hot key's outcome, and the menu bar exists before anything that reveals its icon.
// Callbacks that may outlive the controller hold a weak pointer and test twice: the lock fails
// once the shared pointer is gone, and the inner null covers a destructor that has already begun.
void Controller::applicationDidFinishLaunching() {
    std::weak_ptr<Controller*> weak = self_;
    if (parts_.upkeep.makeUpdater) {
        // Once the controller is gone this answers false, so a late query gets no permission to
        // relaunch.
        updates_ = parts_.upkeep.makeUpdater([weak] {
            const auto self = weak.lock();
            return self && *self && (*self)->mayRelaunch();
        });
    }
    // Null both when no factory was given and when the factory returned nothing.
    if (updates_) {
        updates_->setOnWaiting([weak] {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->updateWaiting();
            }
        });
        updatesRunning_ = updates_->running();
        autoUpdates_ = updates_->automaticChecks();
    } else {
        updatesRunning_ = false;
        autoUpdates_ = false;
    }

    // Set before registering, so the first press already finds its handler.
    hotkey_.onPress = [weak] {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->toggle("hotkey");
        }
    };
    const int hotkeyStatus = hotkey_.registerHotkey();

    log(startedLine(hotkeyStatus, Power::forecast(platform_.power)));

    // All four pieces are required. If one is missing, menuBar_ stays null, which is why its users
    // check it first.
    const MenuParts& menu = parts_.menu;
    if (menu.statusItem && menu.pasteboard && menu.about && menu.login) {
        std::vector<std::string> commands = parts_.upkeep.commandPaths;
        if (commands.empty()) {
            commands = {Paths::command(), Paths::userCommand()};
        }
        menuBar_ = std::make_unique<MenuBar>(
            MenuRoles{*this, *menu.statusItem, *menu.pasteboard, *menu.about, *menu.login},
            std::move(commands));
        // A Linux tray's notices belong at its icon, not at the top of the screen where a menu bar
        // would be.
        if (hostLayout() == PathLayout::xdg) {
            // hud_ is declared before menuBar_ and so is destroyed after it; the null check covers
            // that gap.
            hud_.anchorAtIcon([this] { return menuBar_ ? menuBar_->iconFrame() : std::nullopt; });
        }
    }

    network_ = std::make_unique<NetworkWatch>(platform_.network, platform_.loop, [this](bool online) {
        // The line is worked out from the old and the new value, so online_ may be overwritten
        // only afterwards.
        if (const auto line = networkLogLine(online_, online)) {
            log(*line);
        }
        online_ = online;
    });

    startRestore();

    // The timer's id is kept because the destructor has to cancel it.
    pollTimer_ = platform_.loop.repeat(Limits::pollEvery, [this] { pollNow(); });
    // The platform has no thermal-state notification here: the poll reads the state each time.
    platform_.notifications.observe(Names::poll, [weak] {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->pollNow();
        }
    });
    if (SetupFlow* setup = parts_.upkeep.setup) {
        setup->setOnClose([weak] {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->revealIcon(0.7);
            }
        });
    }
    platform_.notifications.observe(Names::openedAgain, [weak] {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->applicationShouldHandleReopen();
        }
    });
    platform_.notifications.observe(Names::setupAgain, [weak] {
        if (const auto self = weak.lock(); self && *self) {
            log("setup: asked for by another start of the app");
            (*self)->showSetup();
        }
    });

    firstRunDecision();
    // Once the tray had time to answer: a desktop without one gets told what to do.
    platform_.loop.postAfter(2.0, [weak] {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->sayNoTrayOnce();
        }
    });
}

// Called both by the launch timer and by reveal(); the flag lets whichever comes first speak. If a
// reveal after 1.5 s gives the notice, the check at 2 s does nothing. Without a menu bar there is
// no tray to miss, and the answer is false.
bool Controller::sayNoTrayOnce() {
    if (saidNoTray_ || !menuBar_ || !menuBar_->trayMissing()) {
        return false;
    }
    saidNoTray_ = true;
    log("tray: no tray on this desktop, said so in a notice");
    hud_.show(std::string(Copy::noTrayTitle), Copy::noTrayMessage(hotkey_.isRegistered()), awake_ == true,
              false, 12.0);
    return true;
}

// Shows at most one thing at launch: the setup window, else the update offer, else the icon if the
// arguments ask for it. The setup argument wins even without a setup flow, in which case
// showSetup() only logs.
void Controller::firstRunDecision() {
    SetupFlow* setup = parts_.upkeep.setup;
    bool show = hasArgument(setupArgument);
    if (!show && setup) {
        // Never shown: also where switching works already (the session's own inhibitor), as a
        // welcome that offers opening at login, and the command where it is missing.
        show = (!Prefs::setupShown(platform_.preferences) &&
                (!setup->setupComplete() || setup->offerInstallCommand() || setup->needsNoPassword())) ||
               setup->offerSetupAgain();
    }
    if (show) {
        showSetup();
        return;
    }
    // Calling the offer has an effect of its own, so it runs only once setup is ruled out. An
    // offer that was made suppresses the reveal.
    const bool offered = parts_.upkeep.offerUpdateAtLaunch && parts_.upkeep.offerUpdateAtLaunch();
    if (!offered && hasArgument(Names::reveal)) {
        revealIcon(1.5);
    }
}

bool Controller::applicationShouldHandleReopen() {
    SetupFlow* setup = parts_.upkeep.setup;
    if (setup && setup->isVisible()) {
        setup->bringToFront();
    } else {
        revealIcon(0.2);
    }
    return false;
}

// The weak pointer lets the controller go away during the delay. Repeated calls are not merged:
// each schedules its own reveal.
void Controller::revealIcon(double delay) {
    platform_.loop.postAfter(delay, [weak = std::weak_ptr<Controller*>(self_)] {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->reveal();
        }
    });
}

// The notice about a missing tray replaces the reveal, since there is no icon to point at. On
// later calls sayNoTrayOnce() answers false and the reveal goes ahead.
void Controller::reveal() {
    if (sayNoTrayOnce()) {
        return;
    }
    // Running without a menu bar is treated as a hidden icon, so the user still gets a notice.
    const IconVisibility visibility = menuBar_ ? menuBar_->iconVisibility() : IconVisibility::hidden;
    const std::optional<ScreenRect> frame = menuBar_ ? menuBar_->iconFrame() : std::nullopt;
    std::string line = "icon: " + std::string(iconVisibilityText(visibility));
    if (frame) {
        // The cast drops the fraction: 1203.7 is logged as 1203.
        line += " at x " + std::to_string(static_cast<long long>(frame->left()));
    }
    log(line);
    const bool hotkeyWorks = hotkey_.isRegistered();
    const bool glyph = awake_ == true;
    switch (visibility) {
    case IconVisibility::showing:
        // Only a visible icon passes its frame on; the other two notices are shown without one.
        hud_.show(Copy::livesHere(), Copy::livesHereMessage(hotkeyWorks), glyph, false, 6.0, frame);
        break;
    case IconVisibility::hidden:
        hud_.show(Copy::isRunning(), Copy::hiddenMessage(hotkeyWorks), glyph, false, 9.0);
        break;
    case IconVisibility::unknown:
        hud_.show(Copy::inMenuBar(), Copy::unknownMessage(hotkeyWorks), glyph, false, 9.0);
        break;
    }
}

void Controller::prepareMenu() {
    // A hot key that failed at launch is tried again each time the menu is prepared, until it
    // registers. The left-hand test keeps a working one from being registered twice.
    if (!hotkey_.isRegistered() && hotkey_.registerHotkey() == 0) {
        log("hotkey " + std::string(Hotkey::label) + " registered on retry");
    }
    // Someone is looking: the poll this asks for writes the status whether or not it changed.
    statusWanted_ = true;
    pollNow();
}

void Controller::diagnostics() {
    prepareMenu();
    log("menu:\n" + (menuBar_ ? menuBar_->menuText() : std::string(Copy::noMenuBar)));
}

// An update may restart the app only when that interrupts nothing: no hold, timer or switch under
// way, and no setup window or notice on screen. An unknown awake state does not prevent it, since
// only true is tested.
bool Controller::mayRelaunch() const {
    const SetupFlow* setup = parts_.upkeep.setup;
    return awake_ != true && holds_.empty() && !awakeUntil_ && !busy_ && !(setup && setup->isVisible()) &&
           !hud_.isShowing();
}

void Controller::updateWaiting() {
    // Tests only the lasting conditions of mayRelaunch(). A running switch, an open setup window
    // or a notice also delays the relaunch, but is not announced.
    if (awake_ == true || !holds_.empty() || awakeUntil_) {
        hud_.show(Copy::updateReady, Copy::installsWhenOff(), awake_ == true, false, HUD::defaultDuration);
    }
}

void Controller::checkForUpdates() {
    // Comes first, so a packaged copy never reaches the updater or the update page, even if an
    // updater was created.
    if (parts_.upkeep.packaged) {
        log("updates: the system's package manager updates this copy");
        hud_.show(Copy::updatesByPackageTitle, Copy::updatesByPackageMessage, awake_ == true, false,
                  HUD::defaultDuration);
        return;
    }
    // updatesRunning_ was read at launch; when the updater was not running then, the update page
    // opens instead.
    if (updatesRunning_ && updates_) {
        updates_->check();
        return;
    }
    openUpdatePage(parts_.browser, testMode());
}

void Controller::toggleAutoUpdates() {
    if (!updates_) {
        return;
    }
    updates_->setAutomaticChecks(!updates_->automaticChecks());
    // Read back rather than assumed, so the menu shows the setting the updater really has.
    autoUpdates_ = updates_->automaticChecks();
    refreshMenu();
}

void Controller::showSetup() {
    if (SetupFlow* setup = parts_.upkeep.setup) {
        // Passed on before show(), so the window opens knowing whether the hot key works.
        setup->setHotkeyWorks(hotkey_.isRegistered());
        setup->show();
        return;
    }
    log("setup: the setup window is not part of this build");
}

std::optional<std::string> Controller::trackAway(std::optional<bool> lidClosed, bool sleepDisabled) {
    // The poll's own battery reading, not a second one.
    const std::optional<BatteryReading> battery =
        forecast_ ? std::optional(BatteryReading{forecast_->onBattery, forecast_->percent}) : std::nullopt;
    // The recorded reason lets a stretch outlast a turn-off that happened under the closed lid.
    // Without a forecast the battery is empty, and the event then counts as on power.
    const auto event = away_.track(lidClosed, sleepDisabled, reason_.has_value(), battery, externalDisplay_,
                                   platform_.clock.now());
    if (!event) {
        return std::nullopt;
    }
    log("lid: " + event->logLine());
    const std::string duration = shownDuration(event->closedFor);
    // The tracker gives no event when sleep is enabled and no reason is recorded, so this branch
    // always means sleep is still disabled. The other branch means keeping awake ended meanwhile.
    // For example, closed for two hours with sleep enabled again and a reason set, the notice
    // gives the duration and that reason.
    if (!reason_ || sleepDisabled) {
        hud_.show(Copy::welcomeBack, Copy::stillAwake(duration), true, true, HUD::defaultDuration);
    } else {
        hud_.show(Copy::welcomeBack, Copy::lidClosedReason(duration, *reason_), false, true,
                  HUD::defaultDuration);
    }
    return event->menuLine();
}

} // namespace owl
