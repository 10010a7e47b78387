// The Owlstay app: builds the real platform and hands over to the process entry.
#include "agent/AtomicWrite.h"
#include "app/CommandLine.h"
#include "app/Controller.h"
#include "app/Entry.h"
#include "app/SystemSleepSwitch.h"
#include "base/Environment.h"
#include "base/Names.h"
#include "base/Paths.h"
#include "base/ShellQuote.h"
#include "install/LoginItem.h"
#include "install/Mover.h"
#include "install/Setup.h"
#include "install/SetupChecks.h"
#include "install/Uninstaller.h"
#include "install/Updater.h"
#include "logic/Packaged.h"
#include "platform/linux/DefaultGateway.h"
#include "platform/linux/DetachedProcess.h"
#include "platform/linux/HelperSettings.h"
#include "platform/linux/IdleInhibitor.h"
#include "platform/linux/InProcessSleepSwitch.h"
#include "platform/linux/LinuxBundleFiles.h"
#include "platform/linux/LinuxSensors.h"
#include "platform/linux/LockFileCopies.h"
#include "platform/linux/LogindInhibitors.h"
#include "platform/linux/NoUpdateFramework.h"
#include "platform/linux/PkexecAdminRunner.h"
#include "platform/linux/PlistPreferences.h"
#include "platform/linux/ProcessActivity.h"
#include "platform/linux/RuntimeFolder.h"
#include "platform/linux/SocketNotifications.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/SystemdLoginAgent.h"
#include "platform/linux/XcbHotkeyService.h"
#include "platform/linux/XdgAutostart.h"
#include "platform/qt/DesktopNotifier.h"
#include "platform/qt/GlyphPainter.h"
#include "platform/qt/HeadlessDesktop.h"
#include "platform/qt/HeadlessStatusItem.h"
#include "platform/qt/PortalHotkeyService.h"
#include "platform/qt/QtAboutPanel.h"
#include "platform/qt/QtAlerts.h"
#include "platform/qt/QtAppShell.h"
#include "platform/qt/QtLocalTime.h"
#include "platform/qt/QtLoop.h"
#include "platform/qt/QtNetwork.h"
#include "platform/qt/QtNoticePanel.h"
#include "platform/qt/QtPasteboard.h"
#include "platform/qt/QtScreens.h"
#include "platform/qt/QtSetupView.h"
#include "platform/qt/QtSounds.h"
#include "platform/qt/QtStatusItem.h"
#include "platform/qt/QtUrlOpener.h"
#include "platform/qt/SnapshotRenderer.h"
#include "system/Log.h"
#include "system/LoginName.h"
#include "system/TestMode.h"
#include "system/ToolTable.h"
#include "system/WorkQueue.h"
#include "ui/Copy.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <variant>

namespace {

// The log's folder exists from the start, as the Logs folder does on macOS; the log itself never
// creates folders.
void makeLogFolder() {
    // Private, as the log names holds. A failure only costs the log lines.
    owl::makeFolders(owl::parentFolder(owl::Paths::log()), owl::privateFolderMode);
}

} // namespace

int main(int argc, char** argv) {
    // The command line is read before anything starts, so help, the version and a typo touch nothing.
    switch (const auto choice = owl::readCommandLine({argv + 1, argv + argc}); choice.action) {
    case owl::CommandLineChoice::Action::help:
    case owl::CommandLineChoice::Action::version:
        std::fputs(choice.text.c_str(), stdout);
        return 0;
    case owl::CommandLineChoice::Action::refuse:
        std::fputs(choice.text.c_str(), stderr);
        return owl::usageStatus;
    case owl::CommandLineChoice::Action::run:
        break;
    }
    // The renderer comes before everything else, the running-copies check included: it must work
    // beside a running copy and leave the user's files alone.
    if (const auto snapshot = owl::processEnv("OWL_SNAPSHOT")) {
        return owl::runSnapshotRenderer(argc, argv, *snapshot);
    }
    makeLogFolder();
    // Holds, the status and the log may name secrets; close what an older version left readable.
    owl::narrowOwnMode(owl::Paths::support(), owl::privateFolderMode);
    owl::narrowOwnMode(owl::Paths::log(), owl::privateFileMode);
    const bool display = owl::displayAvailable();
    std::unique_ptr<QCoreApplication> app;
    if (display) {
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    std::string runtimeProblem;
    const auto runtime = owl::owlRuntimeFolder(&runtimeProblem);
    if (!runtime) {
        owl::log("notifications: no private runtime folder (" + runtimeProblem +
                 "); other copies and the command cannot reach this one");
    }
    owl::QtLoop loop;
    owl::SystemClock clock;
    owl::SocketNotifications notifications(loop, runtime.value_or(""));
    // Without the runtime folder, one copy at a time still holds through a lock in the support folder.
    std::string copiesProblem;
    const std::string copiesFolder = owl::copiesLockFolder(runtime, owl::Paths::support(), &copiesProblem);
    if (copiesFolder.empty()) {
        owl::log("running copies: no private folder for the lock (" + copiesProblem +
                 "); another copy may run beside this one");
    }
    owl::LockFileCopies copies(copiesFolder);
    owl::QtAppShell shell(display);
    const owl::ToolTable tools = owl::hostTools(shell.bundlePath());
    // The hot key: an X11 grab on X11; on Wayland, where other clients' keys never reach a grab, the
    // desktop's global-shortcuts portal.
    const bool wayland =
        owl::waylandSession(owl::processEnv("WAYLAND_DISPLAY"), owl::processEnv("XDG_SESSION_TYPE"));
    std::unique_ptr<owl::HotkeyService> hotkeyService;
    if (wayland) {
        hotkeyService = std::make_unique<owl::PortalHotkeyService>(QDBusConnection::sessionBus(),
                                                                   std::string(owl::Copy::hotkey));
    } else {
        hotkeyService = std::make_unique<owl::XcbHotkeyService>(loop, owl::processEnv("DISPLAY"), false);
    }
    owl::HotkeyService& hotkeys = *hotkeyService;
    // In test mode the battery, heat and display readings come from the same fixture root as the
    // helpers' lid and setting, so whole-app tests can drive the guards.
    owl::LinuxSensors power(owl::helperSettings(owl::processEnv).hostRoot);
    owl::QtNetwork network(display);
    owl::PkexecAdminRunner admin(tools.path("pkexec"), tools.path("sh"));
    // Notices that cannot be placed, or that the user wants there too, go to the desktop's
    // notification service with the notice's own moon as the icon.
    std::string noticeIcon = "dialog-information";
    if (display && runtime) {
        const std::string png = *runtime + "/notice-icon.png";
        if (owl::GlyphPainter::moonArt(owl::Glyph::lavender(), 64, 1).save(QString::fromStdString(png))) {
            noticeIcon = "file://" + png;
        }
    }
    owl::DesktopNotifier desktopNotifier(QDBusConnection::sessionBus(), noticeIcon);
    owl::PlistPreferences preferences(owl::parentFolder(owl::Paths::preferences()));
    owl::QtNoticePanel notices(&desktopNotifier, [&preferences] {
        const auto value = preferences.get(owl::Names::bundleID, owl::Names::desktopNotificationsKey);
        return value && std::holds_alternative<bool>(*value) && std::get<bool>(*value);
    });
    owl::QtScreens screens;
    owl::QtSounds sounds;
    owl::QtLocalTime localTime;
    owl::Platform platform{loop,    clock, notifications, copies,  shell,   tools,  hotkeys,  power,
                           network, admin, preferences,   notices, screens, sounds, localTime};

    owl::SystemSleepSwitch helperSleep(tools, admin);
    // The setting and the lid are read in this process as the bundle's pmset and ioreg read them, so a
    // steady poll starts no child; a test's scripted stand-ins are run instead.
    std::unique_ptr<owl::InProcessSleepSwitch> inProcessSleep;
    const std::string helpers = shell.bundlePath() + "/Contents/Helpers/";
    if (tools.path("pmset-read") == helpers + "pmset" && tools.path("ioreg") == helpers + "ioreg") {
        inProcessSleep = std::make_unique<owl::InProcessSleepSwitch>(
            helperSleep, owl::helperSettings(owl::processEnv), std::make_unique<owl::LogindInhibitors>());
    }
    // The router, likewise, from the routing table as the bundle's ipconfig reads it.
    std::function<std::optional<bool>()> readHotspot;
    if (tools.path("ipconfig") == helpers + "ipconfig") {
        readHotspot = [root = owl::helperSettings(owl::processEnv).hostRoot] {
            return owl::hotspotFromRoutes(root);
        };
    }
    owl::SleepSwitch& sleep = inProcessSleep ? static_cast<owl::SleepSwitch&>(*inProcessSleep) : helperSleep;
    owl::LogindInhibitors inhibitors;
    owl::IdleInhibitor screen(tools.path("systemd-inhibit"));
    owl::ProcessActivity activity;
    owl::QtUrlOpener browser;
    owl::NoUpdateFramework updateFramework;
    // The tray, clipboard and About window need a display; without one the menu is kept for SIGUSR2.
    std::unique_ptr<owl::StatusItem> statusItem;
    std::unique_ptr<owl::Pasteboard> pasteboard;
    std::unique_ptr<owl::AboutPanel> about;
    owl::QtStatusItem* trayItem = nullptr;
    if (display) {
        auto tray = std::make_unique<owl::QtStatusItem>();
        trayItem = tray.get();
        statusItem = std::move(tray);
        pasteboard = std::make_unique<owl::QtPasteboard>();
        about = std::make_unique<owl::QtAboutPanel>();
    } else {
        statusItem = std::make_unique<owl::HeadlessStatusItem>();
        pasteboard = std::make_unique<owl::HeadlessPasteboard>();
        about = std::make_unique<owl::HeadlessAboutPanel>();
    }

    // Upkeep: open at login, the applications folder, setup and uninstall.
    const std::string executable = shell.bundlePath() + "/Contents/MacOS/" + std::string(owl::Names::display);
    owl::QtAlerts alerts;
    owl::LinuxBundleFiles bundleFiles(shell.bundlePath(),
                                      owl::xdgDataHome(owl::processEnv("XDG_DATA_HOME"), owl::Paths::home()));
    owl::XdgAutostart loginService(owl::Paths::launchAgent(), executable, "/usr/bin/xdg-open");
    owl::SystemdLoginAgent loginAgent(owl::parentFolder(owl::parentFolder(owl::Paths::launchAgent())),
                                      executable, tools.path("systemctl"));
    owl::LoginItem loginItem(loginService, loginAgent, preferences, owl::testMode());
    // Terminating goes through SIGTERM, the normal quit path, once the controller runs.
    owl::Mover mover(
        bundleFiles, alerts, tools,
        owl::MoverSetting{owl::Paths::applications(), owl::testMode(), owl::processEnv,
                          static_cast<int>(::getpid())},
        [](const std::vector<std::string>& argv) { owl::startDetached(argv, STDERR_FILENO); },
        [] { ::kill(::getpid(), SIGTERM); });
    // Where setup installs the pmset helper the rule names (not the system's own pmset on macOS).
    const std::optional<std::string> installedPmsetHelper =
        owl::hostSetupPaths(shell.bundlePath()).pmsetHelperSource ? std::optional(tools.path("pmset"))
                                                                  : std::nullopt;
    owl::Uninstaller uninstaller(alerts, admin, preferences, loginItem, bundleFiles, tools,
                                 owl::UninstallSetting{owl::loginName(), owl::Paths::sudoers(),
                                                       owl::Paths::command(), owl::Paths::support(),
                                                       owl::testMode(), installedPmsetHelper});
    owl::QtSetupView setupView;
    owl::Setup setup(
        owl::SetupRoles{tools, clock, preferences, admin, setupView, loop, alerts}, shell.bundlePath(),
        owl::loginName(),
        owl::SetupActions{[&mover] { return mover.offer(); },
                          [&mover] { return std::optional<bool>(mover.onReadOnlyVolume()); },
                          [&loginItem] { return loginItem.isOn(); },
                          [&loginItem](bool on) { loginItem.set(on); },
                          [&pasteboard](const std::string& text) { pasteboard->setText(text); }});

    // Declared after everything its tasks use, so it finishes them while those still exist.
    owl::SerialQueue work(std::string(owl::Names::bundleID) + ".pmset");

    std::vector<std::string> arguments(argv + 1, argv + argc);
    owl::UpkeepParts upkeep;
    upkeep.setup = &setup;
    upkeep.packaged = owl::installedByPackage(shell.bundlePath());
    upkeep.commandPaths = {owl::Paths::command(), owl::Paths::userCommand()};
    if (const auto packagedCommand = owl::hostSetupPaths(shell.bundlePath()).packagedCommand) {
        upkeep.commandPaths.push_back(*packagedCommand);
    }
    upkeep.makeUpdater = [&](std::function<bool()> canRelaunch) -> std::unique_ptr<owl::UpdateAdapter> {
        return std::make_unique<owl::Updater>(owl::UpdaterRoles{updateFramework, loop, browser},
                                              std::move(canRelaunch), owl::testMode());
    };
    upkeep.offerUpdateAtLaunch = [&mover] { return mover.offerUpdateAtLaunch(); };
    upkeep.uninstall = [&uninstaller] { return uninstaller.run(); };
    owl::MenuParts menu{statusItem.get(), pasteboard.get(), about.get(), &loginItem};
    owl::EntryHooks hooks;
    hooks.handOffAtLaunch = [&mover] { return mover.handOffAtLaunch(); };
    hooks.makeController = [&] {
        // Starting the app again while it runs reaches this copy; without a tray the menu then opens
        // in a window, so the app never looks dead.
        if (trayItem) {
            notifications.observe(owl::Names::openedAgain,
                                  [trayItem] { trayItem->showMenuWindowWithoutTray(); });
        }
        return std::make_unique<owl::Controller>(
            owl::ControllerParts{platform, sleep, work, activity, browser, owl::ControllerFiles{}, menu,
                                 upkeep, arguments, &inhibitors, &screen, readHotspot});
    };
    return owl::processEntry(platform, static_cast<int>(::getpid()), hooks);
}
