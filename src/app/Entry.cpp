#include "app/Entry.h"

#include "app/Controller.h"
#include "app/Names.h"
#include "platform/AppShell.h"
#include "platform/Loop.h"
#include "platform/Notifications.h"
#include "platform/RunningCopies.h"
#include "system/Log.h"

#include <csignal>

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

int processEntry(Platform& platform, int ownPid, const EntryHooks& hooks) {
    const auto copies = platform.copies.running(Names::bundleID);
    if (const RunningCopy* other = otherCopy(copies, ownPid)) {
        log("already running (pid " + std::to_string(other->pid) + "), this copy quits");
        platform.notifications.post(Names::openedAgain);
        return 0;
    }
    if (hooks.handOffAtLaunch && hooks.handOffAtLaunch()) {
        return 0;
    }

    platform.shell.becomeAccessory();
    const std::unique_ptr<Controller> controller = hooks.makeController();

    Loop& loop = platform.loop;
    Controller& owner = *controller;
    loop.onSignal(SIGUSR1, [&owner] { owner.toggle("SIGUSR1"); });
    loop.onSignal(SIGUSR2, [&owner] { owner.diagnostics(); });
    loop.onSignal(SIGTERM, [&owner] { owner.terminate(); });
    loop.onSignal(SIGINT, [&owner] { owner.terminate(); });

    loop.post([&owner] { owner.applicationDidFinishLaunching(); });
    const int status = loop.run();
    // The loop may also end from the platform's side (the session ends): the quit path runs once.
    owner.terminate();
    return status;
}

} // namespace owl
