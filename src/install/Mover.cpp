/*
 * Compares the running bundle with the one at the installed place, then hands over to that copy,
 * offers to replace it, or does nothing. launchPlanNow makes the decision that the launch and
 * offer calls act on; an accepted offer goes through moveOrCopy, which ends in handOff. The
 * hand-off starts a detached shell that waits for this process to end before it opens the new
 * copy, so it must be followed by this process quitting: moveOrCopy asks for that itself,
 * handOffAtLaunch leaves it to its caller.
 */
#include "install/Mover.h"

#include "base/Names.h"
#include "base/ShellQuote.h"
#include "logic/Packaged.h"
#include "platform/Alerts.h"
#include "platform/BundleFiles.h"
#include "system/Log.h"
#include "system/Run.h"
#include "system/ToolTable.h"
#include "ui/Copy.h"

#include <filesystem>

namespace owl {

namespace {

// The variables a test-mode hand-off passes on, in this order, so the new copy runs in the same setting.
constexpr std::string_view passedOn[] = {"OWL_DRY_SLEEP", "OWL_SUPPORT_DIR", "OWL_APPLICATIONS",
                                         "OWL_DRY_ICON", "OWL_DRY_CLOSE_SETUP"};

// The path without "." and ".." steps, doubled slashes or a trailing slash; links are not followed.
std::string standardised(const std::string& path) {
    // lexically_normal keeps a trailing slash: "/a/../b/" becomes "/b/", and the loop shortens it
    // to "/b". The size check keeps the root "/" whole.
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

} // namespace

Mover::Mover(BundleFiles& files, Alerts& alerts, const ToolTable& tools, MoverSetting setting,
             StartDetached startDetached, std::function<void()> terminate)
    : files_(files), alerts_(alerts), tools_(tools), setting_(std::move(setting)),
      startDetached_(std::move(startDetached)), terminate_(std::move(terminate)) {}

std::string Mover::installedPath() const {
    return setting_.applications + "/" + std::string(Names::display) + ".app";
}

std::string Mover::originalLocation(const std::string& location) {
    return files_.originalLocation(location);
}

bool Mover::runningFromApplications() {
    // The slash belongs to the prefix: without it, a bundle in "/Applications2" would count as
    // being inside "/Applications".
    return originalLocation(files_.bundlePath()).starts_with(setting_.applications + "/");
}

bool Mover::installedIsOtherApp() {
    const std::string installed = installedPath();
    // The existence check comes first, so an empty place is not taken for another app.
    return files_.exists(installed) && files_.bundleIdentifier(installed) != std::string(Names::bundleID);
}

std::optional<std::string> Mover::installedVersion() {
    return files_.bundleVersion(installedPath());
}

std::optional<LaunchPlan> Mover::launchPlanNow() {
    // Checked before any version is read, so another app's version is never compared with ours. A
    // copy installed by a package gets no plan either, which turns off both the hand-off and the
    // offers.
    if (installedIsOtherApp() || installedByPackage(files_.bundlePath())) {
        return std::nullopt;
    }
    return launchPlan(runningFromApplications(), installedVersion(), Names::version);
}

bool Mover::onReadOnlyVolume() {
    return files_.isReadOnlyVolume(originalLocation(files_.bundlePath()));
}

bool Mover::handOffAtLaunch() {
    const auto plan = launchPlanNow();
    if (!plan || plan->kind != LaunchPlan::Kind::handOff) {
        return false;
    }
    const std::string installed = installedPath();
    // In test mode a real hand-off needs OWL_DRY_HANDOFF set to 1; otherwise false lets this copy
    // carry on starting.
    if (setting_.testMode && setting_.env("OWL_DRY_HANDOFF") != "1") {
        log("test mode: would hand off to " + installed);
        return false;
    }
    log("opened from " + originalLocation(files_.bundlePath()) + ", handing off to " + installed);
    clearQuarantine(installed);
    handOff(installed, Names::reveal);
    return true;
}

// The button that acts must stay first in each list, because offer takes index 0 as consent. An
// update wins over a read-only volume: its wording is the same wherever this copy was opened from.
Alert offerAlert(bool update, bool readOnly, std::string_view installedVersion) {
    Alert alert;
    if (update) {
        alert.message = Copy::updateTitle(Names::version);
        alert.informative = Copy::updateMessage(installedVersion);
        alert.buttons = {std::string(Copy::update), std::string(Copy::notNow)};
    } else if (readOnly) {
        alert.message = Copy::copyTitle();
        alert.informative = std::string(Copy::copyMessage);
        alert.buttons = {std::string(Copy::copyButton), std::string(Copy::notNow)};
    } else {
        alert.message = Copy::moveTitle();
        alert.informative = std::string(Copy::moveMessage);
        alert.buttons = {std::string(Copy::moveButton), std::string(Copy::notNow)};
    }
    return alert;
}

bool Mover::offerUpdateAtLaunch() {
    const auto plan = launchPlanNow();
    return plan && plan->kind == LaunchPlan::Kind::offerUpdate && offer(*plan);
}

bool Mover::offer() {
    const auto plan = launchPlanNow();
    return plan && offer(*plan);
}

bool Mover::offer(const LaunchPlan& plan) {
    // Neither kind has anything to ask the user: the copy stays, or handOffAtLaunch deals with it.
    if (plan.kind == LaunchPlan::Kind::stay || plan.kind == LaunchPlan::Kind::handOff) {
        return false;
    }
    const bool readOnly = onReadOnlyVolume();
    const bool update = plan.kind == LaunchPlan::Kind::offerUpdate;
    if (setting_.testMode) {
        if (update) {
            log("test mode: would offer to update " + plan.from + " in " + setting_.applications + " to " +
                std::string(Names::version));
        } else {
            log(std::string("test mode: would offer to ") + (readOnly ? "copy" : "move") + " to " +
                setting_.applications);
        }
        return false;
    }

    if (alerts_.run(offerAlert(update, readOnly, plan.from)) != 0) {
        return false;
    }

    // From here on an error means no hand-off took place, so the user is told and this copy keeps
    // running.
    const auto error = moveOrCopy(update ? Names::reveal : std::string_view("--setup"));
    if (!error) {
        return true;
    }
    log("move to Applications failed: " + *error);
    Alert failed;
    failed.message = Copy::moveFailed(*error);
    failed.style = Alert::Style::warning;
    alerts_.run(failed);
    return false;
}

// Works in an order that keeps a runnable copy to hand over to: the place is cleared, the bundle
// copied in, its flag handled, and only then is the old copy trashed. Errors up to the copy step
// are returned and stop everything; later ones are at most logged, because the new copy is already
// in place.
std::optional<std::string> Mover::moveOrCopy(std::string_view argument) {
    const std::string target = installedPath();
    const std::string source = files_.bundlePath();
    const bool readOnly = onReadOnlyVolume();

    // The offer checked this before its alert; the place may have been taken while the alert was up,
    // and another app is never trashed.
    if (installedIsOtherApp()) {
        return "another app is in the way at " + target + ".";
    }
    if (files_.exists(target)) {
        if (auto error = files_.moveToTrash(target)) {
            return error;
        }
    }
    if (auto error = files_.copyTree(source, target)) {
        return error;
    }
    log("copied to " + target);
    clearQuarantine(target);

    // On a read-only volume, such as a mounted disk image, the old copy always stays: it is a copy.
    if (!readOnly) {
        // bundlePath may be a relocated path, so the copy to trash is the one the user opened.
        // Both paths are normalised before comparing, so a trailing slash or a ".." step can't
        // make the new copy look like an old one and send it to the trash.
        const std::string opened = originalLocation(source);
        if (standardised(opened) != standardised(target)) {
            if (auto error = files_.moveToTrash(opened)) {
                log("left the old copy in place: " + *error);
            }
        }
    }
    // The waiter has to be started while this process is alive; terminating comes last.
    handOff(target, argument);
    if (terminate_) {
        terminate_();
    }
    return std::nullopt;
}

void Mover::clearQuarantine(const std::string& target) {
    // The flag only ever comes off an exact copy of the code that is already running.
    if (!files_.sameTree(files_.bundlePath(), target)) {
        log("quarantine: " + target + " differs from this copy, flag left as it is");
        return;
    }
    // -r covers everything inside the bundle and -d deletes the attribute. A non-zero exit is
    // logged and does not hold up the hand-off.
    const RunResult result = run(tools_.path("xattr"), {"-dr", "com.apple.quarantine", target});
    log("quarantine: cleared on " + target + " (xattr exit " + std::to_string(result.status) + ")");
}

std::vector<std::string> Mover::handOffCommand(const std::string& target, std::string_view argument) {
    // With pid 412 the shell loops on "/bin/kill -0 412", which sends no signal and succeeds while
    // the process exists, sleeping 0.2 seconds between tries. Once it fails, exec replaces the
    // shell with open, which gets the remaining arguments through "$@".
    const std::string script = "while /bin/kill -0 " + std::to_string(setting_.pid) +
                               " 2>/dev/null; do /bin/sleep 0.2; done; exec " +
                               shellWord(tools_.path("open")) + " \"$@\"";
    // The last "sh" becomes $0 of the script. Without it the first real argument would land there
    // and be missing from "$@".
    std::vector<std::string> command = {tools_.path("sh"), "-c", script, "sh"};
    // These go before the target and "--args", since open passes everything after "--args" to the
    // app instead of reading it.
    if (setting_.testMode) {
        for (const auto name : passedOn) {
            if (auto value = setting_.env(name)) {
                command.push_back("--env");
                command.push_back(std::string(name) + "=" + *value);
            }
        }
    }
    command.push_back(target);
    command.push_back("--args");
    command.emplace_back(argument);
    return command;
}

void Mover::handOff(const std::string& target, std::string_view argument) {
    // A failure to start the waiter is not reported: there is nothing left to do about it here.
    if (startDetached_) {
        startDetached_(handOffCommand(target, argument));
    }
}

} // namespace owl
