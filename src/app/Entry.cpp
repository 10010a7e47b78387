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

int processEntry(Platform& platform, const std::vector<std::string>& arguments, int ownPid) {
    const auto copies = platform.copies.running(Names::bundleID);
    if (const RunningCopy* other = otherCopy(copies, ownPid)) {
        log("already running (pid " + std::to_string(other->pid) + "), this copy quits");
        platform.notifications.post(Names::openedAgain);
        return 0;
    }

    platform.shell.becomeAccessory();
    Controller controller(platform, arguments);

    Loop& loop = platform.loop;
    loop.onSignal(SIGUSR1, [&controller] { controller.toggle("SIGUSR1"); });
    loop.onSignal(SIGUSR2, [&controller] { controller.diagnostics(); });
    loop.onSignal(SIGTERM, [&controller] { controller.terminate(); });
    loop.onSignal(SIGINT, [&controller] { controller.terminate(); });

    loop.post([&controller] { controller.applicationDidFinishLaunching(); });
    return loop.run();
}

} // namespace owl
