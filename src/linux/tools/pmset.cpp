// pmset: the power-management tool the app runs, on Linux. Reads and switches the system-wide
// "disablesleep" setting (kept by a logind inhibitor that outlives the caller), and sleeps the machine
// or its displays now.
#include "linux/HelperSettings.h"
#include "linux/OwnSwitch.h"
#include "linux/PowerReport.h"
#include "linux/SleepHolder.h"
#include "linux/SleepSwitch.h"
#include "system/Run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using owl::HelperSettings;

int fail(const std::string& message) {
    std::fprintf(stderr, "pmset: %s\n", message.c_str());
    return 1;
}

int showSettings(const HelperSettings& settings) {
    const auto disabled = owl::sleepDisabled(settings);
    if (!disabled) {
        return fail("cannot read the sleep state in " + settings.stateFolder);
    }
    std::fputs(owl::pmsetSettingsText(*disabled).c_str(), stdout);
    return 0;
}

int switchSleep(const HelperSettings& settings, bool disable) {
    // A user switches with an own inhibitor where logind allows it; root (through the rule) with the
    // system-wide one.
    const owl::SwitchOutcome outcome = !settings.callerIsRoot() ? owl::ownSwitch(settings, disable)
                                       : disable                ? owl::disableSleep(settings)
                                                                : owl::enableSleep(settings);
    if (!outcome.message.empty()) {
        std::fprintf(stderr, "%s\n", outcome.message.c_str());
    }
    return outcome.status;
}

int sleepNow(const HelperSettings& settings) {
    // logind suspends, asking for authorisation where its policy wants it.
    const std::string systemctl = settings.tools.path("systemctl");
    char* const argv[] = {const_cast<char*>(systemctl.c_str()), const_cast<char*>("suspend"), nullptr};
    std::fflush(stdout);
    ::execv(argv[0], argv);
    return fail("sleepnow: cannot run " + systemctl + ": " + std::strerror(errno));
}

int displaysOff(const HelperSettings& settings) {
    // X11's DPMS is the one common way to turn the displays off; Wayland has none.
    if (const char* display = std::getenv("DISPLAY"); display == nullptr || *display == '\0') {
        return fail("displaysleepnow: no X11 display here (DISPLAY is not set), so no DPMS to turn it off");
    }
    const std::string xset = settings.tools.path("xset");
    if (::access(xset.c_str(), X_OK) != 0) {
        return fail("displaysleepnow: needs " + xset + " (package x11-xserver-utils) for DPMS");
    }
    const owl::RunResult query = owl::runRaw(xset, {"q"});
    if (query.status != 0) {
        return fail("displaysleepnow: xset cannot query the display: " + query.output);
    }
    if (query.output.find("Display is capable of DPMS") == std::string::npos) {
        return fail("displaysleepnow: the display does not support DPMS");
    }
    const owl::RunResult off = owl::runRaw(xset, {"dpms", "force", "off"});
    if (off.status != 0) {
        return fail("displaysleepnow: xset dpms force off failed (" + std::to_string(off.status) +
                    "): " + off.output);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const HelperSettings settings = owl::helperSettings(owl::processEnv);
    if (args == std::vector<std::string>{"-g"}) {
        return showSettings(settings);
    }
    if (args == std::vector<std::string>{"-g", "switch"}) {
        std::string why;
        const owl::SwitchPath path = owl::switchPath(settings, &why);
        std::printf("%s%s\n", std::string(owl::switchPathName(path)).c_str(),
                    path == owl::SwitchPath::none ? (": " + why).c_str() : "");
        return 0;
    }
    if (args.size() == 3 && args[0] == "-a" && args[1] == "disablesleep" &&
        (args[2] == "0" || args[2] == "1")) {
        return switchSleep(settings, args[2] == "1");
    }
    if (args == std::vector<std::string>{"sleepnow"}) {
        return sleepNow(settings);
    }
    if (args == std::vector<std::string>{"displaysleepnow"}) {
        return displaysOff(settings);
    }
    std::fputs(owl::pmsetUsage().c_str(), stderr);
    return 1;
}
