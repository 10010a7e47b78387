#include "linux/AppAssembly.h"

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
#include "linux/DefaultGateway.h"
#include "linux/DetachedProcess.h"
#include "linux/HelperSettings.h"
#include "linux/IdleInhibitor.h"
#include "linux/InProcessSleepSwitch.h"
#include "linux/LinuxBundleFiles.h"
#include "linux/LinuxSensors.h"
#include "linux/LockFileCopies.h"
#include "linux/LogindInhibitors.h"
#include "linux/MprisPlayers.h"
#include "linux/NoUpdateFramework.h"
#include "linux/PkexecAdminRunner.h"
#include "linux/PlistPreferences.h"
#include "linux/ProcProcesses.h"
#include "linux/ProcessActivity.h"
#include "linux/RuntimeFolder.h"
#include "linux/ScreenKeepers.h"
#include "linux/SocketNotifications.h"
#include "linux/SystemClock.h"
#include "linux/SystemdLoginAgent.h"
#include "linux/XdgAutostart.h"
#include "logic/Packaged.h"
#include "platform/AppShell.h"
#include "platform/NoticePanel.h"
#include "platform/Pasteboard.h"
#include "system/Log.h"
#include "system/LoginName.h"
#include "system/TestMode.h"
#include "system/ToolTable.h"
#include "system/WorkQueue.h"
#include "ui/Copy.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace owl {

namespace {

// Whether tool is the bundle's own helper, also through a link (a test's stand-in that is the helper
// itself): then reading in this process gives what running it would.
bool sameProgram(const std::string& tool, const std::string& helper) {
    struct stat a {};
    struct stat b {};
    return tool == helper || (::stat(tool.c_str(), &a) == 0 && ::stat(helper.c_str(), &b) == 0 &&
                              a.st_dev == b.st_dev && a.st_ino == b.st_ino);
}

} // namespace

std::optional<int> answerCommandLine(int argc, char** argv) {
    // The texts name the program as it was started: owlstay-app from the package's link.
    const std::string_view started = argc > 0 ? std::string_view(argv[0]) : std::string_view();
    const std::string_view program = started.substr(started.find_last_of('/') + 1);
    switch (const auto choice = readCommandLine({argv + 1, argv + argc}, program); choice.action) {
    case CommandLineChoice::Action::help:
    case CommandLineChoice::Action::version:
        std::fputs(choice.text.c_str(), stdout);
        return 0;
    case CommandLineChoice::Action::refuse:
        std::fputs(choice.text.c_str(), stderr);
        return usageStatus;
    case CommandLineChoice::Action::run:
        break;
    }
    return std::nullopt;
}

void prepareFolders() {
    // The log's folder exists from the start, as the Logs folder does on macOS; the log itself never
    // creates folders. Private, as the log names holds. A failure only costs the log lines.
    makeFolders(parentFolder(Paths::log()), privateFolderMode);
    // Holds, the status and the log may name secrets; close what an older version left readable.
    narrowOwnMode(Paths::support(), privateFolderMode);
    narrowOwnMode(Paths::log(), privateFileMode);
}

int runOwlstay(DesktopRoles& roles, int argc, char** argv) {
    Loop& loop = roles.loop;
    AppShell& shell = roles.shell;
    std::string runtimeProblem;
    const auto runtime = owlRuntimeFolder(&runtimeProblem);
    if (!runtime) {
        log("notifications: no private runtime folder (" + runtimeProblem +
            "); other copies and the command cannot reach this one");
    }
    SystemClock clock;
    SocketNotifications notifications(loop, runtime.value_or(""));
    // Without the runtime folder, one copy at a time still holds through a lock in the support folder.
    std::string copiesProblem;
    const std::string copiesFolder = copiesLockFolder(runtime, Paths::support(), &copiesProblem);
    if (copiesFolder.empty()) {
        log("running copies: no private folder for the lock (" + copiesProblem +
            "); another copy may run beside this one");
    }
    LockFileCopies copies(copiesFolder);
    const ToolTable tools = hostTools(shell.bundlePath());
    // In test mode the battery, heat and display readings come from the same fixture root as the
    // helpers' lid and setting, so whole-app tests can drive the guards.
    const HelperSettings helperSetting = helperSettings(processEnv);
    LinuxSensors power(helperSetting.hostRoot);
    PkexecAdminRunner admin(tools.path("pkexec"), tools.path("sh"));
    PlistPreferences preferences(parentFolder(Paths::preferences()));
    const std::unique_ptr<NoticePanel> notices = roles.makeNotices(preferences, runtime);
    Platform platform{loop,        clock,         notifications, copies,        shell,
                      tools,       roles.hotkeys, power,         roles.network, admin,
                      preferences, *notices,      roles.screens, roles.sounds,  roles.localTime};

    SystemSleepSwitch helperSleep(tools, admin);
    // The setting and the lid are read in this process as the bundle's pmset and ioreg read them, so a
    // steady poll starts no child; a test's scripted stand-ins are run instead.
    std::unique_ptr<InProcessSleepSwitch> inProcessSleep;
    const std::string helpers = shell.bundlePath() + "/Contents/Helpers/";
    if (sameProgram(tools.path("pmset-read"), helpers + "pmset") &&
        sameProgram(tools.path("ioreg"), helpers + "ioreg")) {
        inProcessSleep = std::make_unique<InProcessSleepSwitch>(helperSleep, helperSetting,
                                                                std::make_unique<LogindInhibitors>());
    }
    // The router, likewise, from the routing table as the bundle's ipconfig reads it.
    std::function<std::optional<bool>()> readHotspot;
    if (sameProgram(tools.path("ipconfig"), helpers + "ipconfig")) {
        readHotspot = [root = helperSetting.hostRoot] { return hotspotFromRoutes(root); };
    }
    SleepSwitch& sleep = inProcessSleep ? static_cast<SleepSwitch&>(*inProcessSleep) : helperSleep;
    LogindInhibitors inhibitors;
    // What the rules look at; read on a poll only when an enabled rule needs it.
    ProcProcesses processes(helperSetting.hostRoot, ::getuid());
    MprisPlayers players;
    IdleInhibitor logindIdle(tools.path("systemd-inhibit"));
    std::vector<ScreenWay*> screenWays = roles.screenWays;
    screenWays.push_back(&logindIdle);
    ScreenKeepers screen(screenWays, roles.screenWaysAlongside);
    ProcessActivity activity;
    NoUpdateFramework updateFramework;

    // Upkeep: open at login, the applications folder, setup and uninstall.
    const std::string executable = shell.bundlePath() + "/Contents/MacOS/" + std::string(Names::display);
    LinuxBundleFiles bundleFiles(shell.bundlePath(), xdgDataHome(processEnv("XDG_DATA_HOME"), Paths::home()));
    XdgAutostart loginService(Paths::launchAgent(), executable, "/usr/bin/xdg-open");
    SystemdLoginAgent loginAgent(parentFolder(parentFolder(Paths::launchAgent())), executable,
                                 tools.path("systemctl"));
    LoginItem loginItem(loginService, loginAgent, preferences, testMode());
    // Terminating goes through SIGTERM, the normal quit path, once the controller runs.
    Mover mover(
        bundleFiles, roles.alerts, tools,
        MoverSetting{Paths::applications(), testMode(), processEnv, static_cast<int>(::getpid())},
        [](const std::vector<std::string>& argv) { startDetached(argv, STDERR_FILENO); },
        [] { ::kill(::getpid(), SIGTERM); });
    // Where setup installs the pmset helper the rule names (not the system's own pmset on macOS).
    const std::optional<std::string> installedPmsetHelper =
        hostSetupPaths(shell.bundlePath()).pmsetHelperSource ? std::optional(tools.path("pmset"))
                                                             : std::nullopt;
    Uninstaller uninstaller(roles.alerts, roles.pasteboard, admin, preferences, loginItem, bundleFiles, tools,
                            UninstallSetting{loginName(), Paths::sudoers(), Paths::command(),
                                             Paths::support(), testMode(), installedPmsetHelper});
    Pasteboard& pasteboard = roles.pasteboard;
    Setup setup(SetupRoles{tools, clock, preferences, admin, roles.setupView, loop, roles.alerts},
                shell.bundlePath(), loginName(),
                SetupActions{[&mover] { return mover.offer(); },
                             [&mover] { return std::optional<bool>(mover.onReadOnlyVolume()); },
                             [&loginItem] { return loginItem.isOn(); },
                             [&loginItem](bool on) { loginItem.set(on); },
                             [&pasteboard](const std::string& text) { pasteboard.setText(text); }});

    // Declared after everything its tasks use, so it finishes them while those still exist.
    SerialQueue work(std::string(Names::bundleID) + ".pmset");
    InlineQueue onLoop;

    std::vector<std::string> arguments(argv + 1, argv + argc);
    UpkeepParts upkeep;
    upkeep.setup = &setup;
    upkeep.packaged = installedByPackage(shell.bundlePath());
    upkeep.commandPaths = {Paths::command(), Paths::userCommand()};
    if (const auto packagedCommand = hostSetupPaths(shell.bundlePath()).packagedCommand) {
        upkeep.commandPaths.push_back(*packagedCommand);
    }
    upkeep.makeUpdater = [&](std::function<bool()> canRelaunch) -> std::unique_ptr<UpdateAdapter> {
        return std::make_unique<Updater>(UpdaterRoles{updateFramework, loop, roles.browser},
                                         std::move(canRelaunch), testMode());
    };
    upkeep.offerUpdateAtLaunch = [&mover] { return mover.offerUpdateAtLaunch(); };
    upkeep.uninstall = [&uninstaller] { return uninstaller.run(); };
    MenuParts menu{&roles.statusItem, &roles.pasteboard, &roles.about, &loginItem, roles.rulesEditor};
    EntryHooks hooks;
    hooks.handOffAtLaunch = [&mover] { return mover.handOffAtLaunch(); };
    hooks.setupAsked = std::find(arguments.begin(), arguments.end(), Copy::setupOption) != arguments.end();
    hooks.makeController = [&] {
        // Starting the app again while it runs reaches this copy; without a tray the menu then opens
        // in a window, so the app never looks dead.
        if (roles.openedAgain) {
            notifications.observe(Names::openedAgain, roles.openedAgain);
        }
        return std::make_unique<Controller>(ControllerParts{
            platform, sleep, work, activity, roles.browser, ControllerFiles{}, menu, upkeep, arguments,
            &inhibitors, &screen, readHotspot, roles.readsOnLoop ? &onLoop : nullptr, &processes, &players});
    };
    return processEntry(platform, static_cast<int>(::getpid()), hooks);
}

} // namespace owl
