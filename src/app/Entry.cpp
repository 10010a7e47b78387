#include "app/Entry.h"

#include "app/Controller.h"
#include "base/Names.h"
#include "platform/AppShell.h"
#include "platform/Loop.h"
#include "platform/Notifications.h"
#include "platform/RunningCopies.h"
#include "system/Log.h"

#include <csignal>
#include <utility>

namespace owl {

namespace {

// A live copy other than this one, if any.
const RunningCopy* otherCopy(const std::vector<RunningCopy>& copies, int ownPid) {
    for (const auto& copy : copies) {
        if (copy.pid != ownPid && !copy.terminated) {
            return &copy;
        }
    }
    return nullptr;
}

} // namespace

std::vector<int> routeSignals(Loop& loop, Controller& controller) {
    std::vector<std::pair<int, Loop::Task>> handlers = {
        {SIGUSR1, [&controller] { controller.toggle("SIGUSR1"); }},
        {SIGUSR2, [&controller] { controller.diagnostics(); }},
    };
    for (const int signo : endingSignals) {
        handlers.emplace_back(signo, [&controller] { controller.terminate(); });
    }
    std::vector<int> routed;
    for (auto& [signo, handler] : handlers) {
        if (!loop.onSignal(signo, std::move(handler))) {
            log("signals: couldn't handle signal " + std::to_string(signo));
        }
        routed.push_back(signo);
    }
    return routed;
}

int processEntry(Platform& platform, int ownPid, const EntryHooks& hooks) {
    const auto copies = platform.copies.running(Names::bundleID);
    if (const RunningCopy* other = otherCopy(copies, ownPid)) {
        log("already running (pid " + std::to_string(other->pid) + "), this copy quits");
        platform.notifications.post(hooks.setupAsked ? Names::setupAgain : Names::openedAgain);
        return 0;
    }
    if (hooks.handOffAtLaunch && hooks.handOffAtLaunch()) {
        return 0;
    }

    platform.shell.becomeAccessory();
    const std::unique_ptr<Controller> controller = hooks.makeController();

    Loop& loop = platform.loop;
    Controller& owner = *controller;
    const std::vector<int> routed = routeSignals(loop, owner);

    loop.post([&owner] { owner.applicationDidFinishLaunching(); });
    const int status = loop.run();
    // The loop may also end from the platform's side (the session ends): the quit path runs once.
    owner.terminate();
    // From here a signal may end a shutdown that hangs in a child process.
    for (const int signo : routed) {
        std::signal(signo, SIG_DFL);
    }
    return status;
}

} // namespace owl
