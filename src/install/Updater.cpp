/*
 * Holds an update back until the app may relaunch. The framework hands over a continuation, either
 * when it wants to relaunch or when an update is ready for quitting; ready_ keeps it until check
 * or installIfIdle finds that canRelaunch_ agrees and runs it. If the framework never started,
 * running_ stays false and a check opens the update page instead.
 */
#include "install/Updater.h"

#include "app/OpenUpdatePage.h"
#include "base/Names.h"
#include "platform/Loop.h"
#include "platform/UrlOpener.h"
#include "system/Log.h"

#include <utility>

namespace owl {

namespace {

// The framework's code for a cycle that found no update; not worth a log line.
constexpr long noUpdateFound = 1001;

} // namespace

Updater::Updater(UpdaterRoles roles, std::function<bool()> canRelaunch, bool testMode)
    : roles_(roles), canRelaunch_(std::move(canRelaunch)), testMode_(testMode),
      self_(std::make_shared<Updater*>(this)) {
    if (testMode_) {
        log("test mode: updates off");
        return;
    }
    // start answers a failure text, or nothing on success. Both early returns leave running_
    // false, which the other methods test before they use the framework.
    if (const std::optional<std::string> failure = roles_.framework.start(*this)) {
        log("updates: off, " + *failure);
        return;
    }
    running_ = true;
    log(std::string("updates: on, ") +
        (roles_.framework.automaticChecks() ? "checking once a day" : "checking only when asked"));
}

bool Updater::automaticChecks() const {
    return running_ && roles_.framework.automaticChecks();
}

void Updater::setAutomaticChecks(bool on) {
    if (running_) {
        roles_.framework.setAutomaticChecks(on);
    }
}

void Updater::check() {
    if (ready_) {
        if (mayRelaunch()) {
            installNow();
        } else {
            waitingNotice();
        }
        return;
    }
    if (running_) {
        roles_.framework.checkForUpdates();
        return;
    }
    openUpdatePage(roles_.browser, testMode_);
}

void Updater::installIfIdle() {
    if (ready_ && mayRelaunch()) {
        installNow();
    }
}

bool Updater::mayRelaunch() const {
    // An empty callback counts as busy. The callback is asked afresh each time, since the app can
    // turn busy after an update starts waiting.
    return canRelaunch_ && canRelaunch_();
}

void Updater::installNow() {
    // Cleared before it runs, so that a framework calling back from inside finds nothing waiting.
    UpdateFramework::Continuation install = std::exchange(ready_, nullptr);
    log("updates: installing, then relaunching");
    install();
}

void Updater::waitingNotice() {
    if (onWaiting_) {
        onWaiting_();
    }
}

void Updater::updateFound(const std::string& version) {
    log("updates: " + version + " is out");
}

// False leaves ready_ untouched and the relaunch to the framework; true means the continuation is
// kept here and must be run later.
bool Updater::postponeRelaunch(const std::string& version, UpdateFramework::Continuation install) {
    if (mayRelaunch()) {
        return false;
    }
    log("updates: " + version + " waits until " + std::string(Names::display) + " is off");
    ready_ = std::move(install);
    waitingNotice();
    return true;
}

bool Updater::willInstallOnQuit(const std::string& version, UpdateFramework::Continuation installNow) {
    log("updates: " + version + " is ready");
    ready_ = std::move(installNow);
    // Posted, not called, so the framework has its answer before the install starts. If the app is
    // busy when the task runs, ready_ stays set for a later installIfIdle.
    roles_.loop.post([self = std::weak_ptr<Updater*>(self_)] {
        if (const auto alive = self.lock()) {
            (*alive)->installIfIdle();
        }
    });
    return true;
}

void Updater::willRelaunch() {
    relaunching_ = true;
}

void Updater::cycleFinished(const std::optional<UpdateFramework::Error>& error) {
    // Domain and code must both match, since the same number in another domain is a different
    // error.
    if (!error || (error->domain == roles_.framework.errorDomain() && error->code == noUpdateFound)) {
        return;
    }
    log("updates: " + error->description + " (" + error->domain + " " + std::to_string(error->code) + ")");
}

} // namespace owl
