#pragma once

#include "base/Environment.h"
#include "logic/LaunchPlan.h"
#include "platform/Alerts.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace owl {

class Alerts;
class BundleFiles;
struct ToolTable;

// Where the mover works and how this process runs.
struct MoverSetting {
    std::string applications; // the applications folder (Paths::applications())
    bool testMode = false;
    EnvLookup env; // OWL_DRY_HANDOFF and the test-mode variables passed to the new copy
    int pid = 0;   // this process, which the hand-off waiter outlives
};

// Puts the app at its one fixed place, the applications folder, and hands over to the copy there.
// Keeps no state: every query reads the file system afresh. Main thread only; the alerts are modal.
class Mover {
public:
    // Starts argv (argv[0] an absolute path) detached from this process, without waiting for it.
    using StartDetached = std::function<void(const std::vector<std::string>& argv)>;

    // terminate asks the application to end through its normal quit path.
    Mover(BundleFiles& files, Alerts& alerts, const ToolTable& tools, MoverSetting setting,
          StartDetached startDetached, std::function<void()> terminate);

    // The installed copy's place: the applications folder + "/Owlstay.app".
    std::string installedPath() const;
    // Where location was opened from, undoing the system's relocation of downloaded apps.
    std::string originalLocation(const std::string& location);
    // Whether the running copy was opened from inside the applications folder.
    bool runningFromApplications();
    // Whether something other than this app (by bundle identifier) sits at the installed place.
    bool installedIsOtherApp();
    // The installed copy's short version; absent when nothing readable is there.
    std::optional<std::string> installedVersion();
    // What to do about the installed copy; absent when another app sits at its place.
    std::optional<LaunchPlan> launchPlanNow();
    // At start-up, before anything else: true when the installed copy has been started and this
    // process must exit with status 0.
    bool handOffAtLaunch();
    // At launch when setup is not shown: offers to replace an older installed copy only.
    bool offerUpdateAtLaunch();
    // Asks to move, copy or update the app into the applications folder and carries it out. True when
    // the new copy is starting and this process is terminating.
    bool offer();
    // Whether the running copy lies on a read-only volume (a mounted disk image); false on errors.
    bool onReadOnlyVolume();

    // Replaces the installed copy with this one, hands over to it with argument and asks to terminate;
    // absent on success, else the file-system error that stopped it.
    std::optional<std::string> moveOrCopy(std::string_view argument);

    // Clears the download quarantine flag on target, but only when it is an exact copy of this bundle.
    void clearQuarantine(const std::string& target);
    // Starts target with argument once this process has exited.
    void handOff(const std::string& target, std::string_view argument);
    // The /bin/sh command line of the hand-off waiter (its argv), as handOff starts it.
    std::vector<std::string> handOffCommand(const std::string& target, std::string_view argument);

private:
    bool offer(const LaunchPlan& plan);

    BundleFiles& files_;
    Alerts& alerts_;
    const ToolTable& tools_;
    MoverSetting setting_;
    StartDetached startDetached_;
    std::function<void()> terminate_;
};

// The offer for the running copy: update an older installed copy, copy from a read-only volume, or move.
Alert offerAlert(bool update, bool readOnly, std::string_view installedVersion);

} // namespace owl
