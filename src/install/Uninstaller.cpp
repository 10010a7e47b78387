/*
 * Uninstalls the app together with what setup put on the machine. run() measures what is there,
 * asks once and then works from those findings. Steps that need root are gathered into one script,
 * which runs through the password prompt or, where none can open, by the user's hand in a
 * terminal. If the script is cancelled or fails, run() returns before it touches the user's own
 * command, the link, the login item, the settings or the app. Past that point a file that can't be
 * removed is logged and the rest goes on.
 */
#include "install/Uninstaller.h"

#include "base/ShellQuote.h"
#include "base/Text.h"
#include "install/Plans.h"
#include "install/Scripts.h"
#include "install/Sudoers.h"
#include "logic/Packaged.h"
#include "platform/Alerts.h"
#include "platform/BundleFiles.h"
#include "platform/Pasteboard.h"
#include "system/Log.h"
#include "system/Prefs.h"
#include "system/SleepControl.h"
#include "system/ToolTable.h"
#include "ui/Copy.h"
#include "ui/LoginSwitch.h"

#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace owl {

namespace {

// What is on the machine now, measured before the user is asked.
struct Findings {
    // Needs the rule file and a login name the rule accepts; whether the file has a line for that
    // name is not looked at here.
    bool removeRule = false;
    // Holds the root-installed command at most. The pmset helper has its own field in the plan,
    // and the user's command is removed without root.
    std::vector<std::string> files;
    bool loginOn = false;
    // True only when sleep reads as disabled and the app's own marker is set, so a setting made by
    // something else is left alone.
    bool sleepOffByApp = false;
};

} // namespace

Uninstaller::Uninstaller(Alerts& alerts, Pasteboard& pasteboard, AdminRunner& admin,
                         PreferencesStore& preferences, LoginSwitch& login, BundleFiles& files,
                         const ToolTable& tools, UninstallSetting setting)
    : alerts_(alerts), pasteboard_(pasteboard), admin_(admin), preferences_(preferences), login_(login),
      files_(files), tools_(tools), setting_(std::move(setting)) {}

// The text grows in order: a lead sentence, one "- " line for each entry, then the password note
// after a blank line.
Alert uninstallConfirmation(const std::vector<std::string>& entries, bool turnsSleepBack, bool asksPassword) {
    Alert confirm;
    confirm.message = Copy::uninstallTitle();
    confirm.informative = std::string(turnsSleepBack ? Copy::uninstallTurnsOff : Copy::uninstallRemoves);
    for (const auto& entry : entries) {
        confirm.informative += "\n- " + entry;
    }
    if (asksPassword) {
        confirm.informative += "\n\n" + std::string(Copy::passwordOnce);
    }
    // The order is part of the contract: run() goes on only for answer 0, the uninstall button,
    // and takes any other answer as a refusal.
    confirm.buttons = {std::string(Copy::uninstallButton), std::string(Copy::cancel)};
    confirm.style = Alert::Style::critical;
    return confirm;
}

// False comes from a declined confirmation or a script that stopped. Later failures don't change
// the result, since by then the uninstall can't be taken back.
bool Uninstaller::run() {
    Findings found;
    // A name the rule cannot hold never had a line, and never reaches a script.
    found.removeRule = files_.exists(setting_.sudoers) && isRuleUser(setting_.loginName);
    if (files_.exists(setting_.command)) {
        found.files.push_back(setting_.command);
    }
    const bool helperThere = setting_.pmsetHelper && files_.exists(*setting_.pmsetHelper);
    const bool userCommandThere = !setting_.userCommand.empty() && files_.exists(setting_.userCommand);
    found.loginOn = login_.isOn();
    found.sleepOffByApp = readSleepDisabled(tools_) == true && Prefs::enabledMarker(preferences_).has_value();

    std::vector<std::string> entries;
    if (found.removeRule) {
        entries.push_back(Copy::removesRuleAt(setting_.sudoers));
    }
    if (!found.files.empty()) {
        entries.push_back(Copy::removesCommandAt(setting_.command));
    }
    if (userCommandThere) {
        entries.push_back(Copy::removesCommandAt(setting_.userCommand));
    }
    if (found.loginOn) {
        entries.emplace_back(Copy::openAtLogin);
    }
    entries.push_back(Copy::removesSettings());
    // A packaged app belongs to its package manager, so it is left off the list and out of the
    // Trash.
    const bool packaged = installedByPackage(files_.bundlePath());
    if (!packaged) {
        entries.emplace_back(Copy::removesApp);
    }

    // Any one of these three needs root. The user's command, the login item, the settings and the
    // app don't, so with only those present no password is announced.
    const bool asksPassword = found.removeRule || !found.files.empty() || helperThere;
    if (alerts_.run(uninstallConfirmation(entries, found.sleepOffByApp, asksPassword)) != 0) {
        return false;
    }

    UninstallPlan plan;
    if (found.removeRule) {
        plan.ruleUser = setting_.loginName;
    }
    plan.files = found.files;
    if (helperThere) {
        plan.pmsetHelper = setting_.pmsetHelper;
    }
    plan.sudoersFile = setting_.sudoers;
    plan.asRoot = true;
    // Sleep goes back only once nothing can stop the rest: inside the script when there is one (root's
    // holder can't be ended once the rule is gone), else through the password-free switch, which
    // hands to the prompt only what needs a password. Without root's helper there is no root's holder.
    const bool rootSwitch = files_.exists(tools_.path("pmset"));
    // When a password is needed anyway, the || skips the quiet attempt and the script does the
    // switching. With no rule, command or helper, pmsetWithSudo() tries first, and turnOff becomes
    // true only if it answers needsPassword; a prompt can then open although none was announced.
    plan.turnOff = found.sleepOffByApp && rootSwitch &&
                   (asksPassword || pmsetWithSudo(tools_, false, "uninstall") == QuietSwitch::needsPassword);
    // A plan that yields no script opens no prompt at all.
    if (const auto script = uninstallScript(plan, tools_)) {
        if (const auto error = runAsRoot(*script)) {
            log("uninstall stopped (" + std::to_string(error->number) + "): " + error->message);
            // A cancel is the user's own choice, so it is logged but raises no alert.
            if (error->number != adminPromptCancelled) {
                Alert failed;
                failed.message = Copy::uninstallFailed(error->message);
                failed.style = Alert::Style::warning;
                alerts_.run(failed);
            }
            return false;
        }
    }
    // Root's switch ends only root's holder; the session's own goes without a password.
    if (found.sleepOffByApp && readSleepDisabled(tools_) == true) {
        // Sleep is read afresh for this, because the script or the quiet attempt above may have
        // switched it back already.
        pmsetWithSudo(tools_, false, "uninstall");
    }

    if (userCommandThere && ::unlink(setting_.userCommand.c_str()) != 0) {
        log("uninstall: couldn't remove " + setting_.userCommand + ": " + errorText(errno));
    }
    // lstat looks at the link itself: a link whose target is gone still counts, while a real file
    // or folder at that path is left in place.
    struct stat link {};
    const bool linkThere = !setting_.bundleLink.empty() && ::lstat(setting_.bundleLink.c_str(), &link) == 0 &&
                           S_ISLNK(link.st_mode);
    // The folder is the path up to its last slash, so /a/b for a link at /a/b/app. rmdir refuses a
    // folder that isn't empty, which is why its result is not checked.
    if (linkThere) {
        if (::unlink(setting_.bundleLink.c_str()) != 0) {
            log("uninstall: couldn't remove " + setting_.bundleLink + ": " + errorText(errno));
        }
        // Its folder was setup's alone; anything else there keeps it.
        ::rmdir(setting_.bundleLink.substr(0, setting_.bundleLink.find_last_of('/')).c_str());
    }
    if (found.loginOn) {
        login_.set(false);
    }
    // Has to come after the script: the settings hold the marker that says the app turned sleep
    // off, and a stopped uninstall needs it for the next try.
    Prefs::forgetAll(preferences_, tools_, setting_.support);
    if (!packaged) {
        if (const auto error = files_.moveToTrash(files_.bundlePath())) {
            log("uninstall: couldn't move the app to the Trash: " + *error);
        }
    }

    std::vector<std::string> removed;
    if (found.removeRule) {
        removed.push_back(setting_.sudoers + " (the line for " + setting_.loginName + ")");
    }
    removed.insert(removed.end(), found.files.begin(), found.files.end());
    if (userCommandThere) {
        removed.push_back(setting_.userCommand);
    }
    if (linkThere) {
        removed.push_back(setting_.bundleLink);
    }
    if (found.loginOn) {
        removed.emplace_back("login item");
    }
    removed.emplace_back("settings");
    // With a package the app is still there at the end, so the user gets a closing alert;
    // otherwise "app" joins the logged list and no alert follows.
    if (packaged) {
        log("uninstalled: " + joined(removed, ", ") + "; the app stays, the package manager removes it");
        Alert left;
        left.message = std::string(Copy::uninstalledPackageTitle);
        left.informative = std::string(Copy::uninstalledPackageMessage);
        alerts_.run(left);
        return true;
    }
    removed.emplace_back("app");
    log("uninstalled: " + joined(removed, ", "));
    return true;
}

// Only an unavailable prompt leads on to the terminal. Success, a cancel and other errors go
// straight back to run().
std::optional<AdminError> Uninstaller::runAsRoot(const std::string& script) {
    auto error = runAsAdmin(admin_, script, setting_.testMode);
    if (!error || error->number != adminPromptUnavailable) {
        return error;
    }
    log("uninstall: no password prompt here (" + error->message + "), offering the terminal");
    return runInTerminal(script);
}

// Where no prompt can open, the user runs the same script through sudo; it removes itself as its last
// step, so its absence says it ran to the end.
std::optional<AdminError> Uninstaller::runInTerminal(const std::string& script) {
    const std::string path = setting_.support + "/uninstall.sh";
    // If the script exits early, the rm at its end is not reached, so the file stays and
    // continuing is answered with the "not run yet" text. Quoting keeps a path with spaces as one
    // argument.
    if (const auto problem =
            saveScript(path, script + "; " + tools_.path("rm") + " -f -- " + shellQuote(path))) {
        return AdminError{-1, *problem};
    }
    const std::string command = shellWord(tools_.path("sudo")) + " sh " + shellWord(path);
    Alert terminal;
    terminal.message = std::string(Copy::noPromptTitle);
    terminal.informative = std::string(Copy::uninstallNoPromptMessage) + "\n\n" + command;
    terminal.buttons = {std::string(Copy::copyCommandButton), std::string(Copy::continueButton),
                        std::string(Copy::cancel)};
    terminal.style = Alert::Style::warning;
    // Copying, or continuing too early, only changes the text and asks again. The loop ends when
    // the script is gone or the user cancels.
    for (;;) {
        const int answer = alerts_.run(terminal);
        if (answer == 0) {
            pasteboard_.setText(command);
            terminal.informative = std::string(Copy::uninstallNoPromptMessage) + "\n\n" + command + "\n\n" +
                                   std::string(Copy::copiedCommand);
        } else if (answer == 1) {
            struct stat saved {};
            // Only ENOENT proves the file is gone; another lstat error, such as denied access,
            // says nothing about whether the script ran.
            if (::lstat(path.c_str(), &saved) != 0 && errno == ENOENT) {
                log("uninstall: the terminal command ran");
                return std::nullopt;
            }
            terminal.informative = std::string(Copy::uninstallNotRunYet) + "\n\n" + command;
        } else {
            ::unlink(path.c_str());
            // Reported with the prompt's cancel number, so run() stops without a failure alert.
            // The saved script is deleted first and can't be run after the user said no.
            return AdminError{adminPromptCancelled, "the terminal command was not run"};
        }
    }
}

} // namespace owl
