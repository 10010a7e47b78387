// The headless agent: the whole app on an epoll loop, for sessions without a display. It links no Qt,
// so waiting costs what the core needs and no more.
#include "base/Translation.h"
#include "linux/AppAssembly.h"
#include "linux/BundleInfo.h"
#include "linux/EpollLoop.h"
#include "linux/HeadlessRoles.h"

int main(int argc, char** argv) {
    owl::Translation::use(owl::Translation::folderIn(owl::runningBundlePath()));
    if (const auto code = owl::answerCommandLine(argc, argv)) {
        return *code;
    }
    owl::prepareFolders();
    owl::EpollLoop loop;
    owl::HeadlessShell shell;
    owl::RouteNetwork network;
    owl::HeadlessRoles headless;
    owl::DesktopRoles roles = headless.roles(loop, shell, network);
    return owl::runOwlstay(roles, argc, argv);
}
