#include "platform/linux/HelperSettings.h"

#include "system/TestMode.h"

#include <unistd.h>

namespace owl {

bool HelperSettings::callerIsRoot() const {
    return pretendRoot ? *pretendRoot : ::geteuid() == 0;
}

HelperSettings helperSettings(const EnvLookup& env) {
    HelperSettings s;
    s.tools = linuxTools("");
    s.stateFolder = "/run/owlstay";
    // The installed pmset runs as root through sudo or pkexec; an environment that slipped through
    // them must never choose what root runs or where it writes.
    const bool elevated = env("SUDO_UID").has_value() || env("PKEXEC_UID").has_value();
    if (!testModeFrom(env("OWL_DRY_SLEEP")) || elevated) {
        return s;
    }
    if (auto root = env("OWL_HOST_ROOT"); root && !root->empty()) {
        s.hostRoot = *root;
        s.stateFolder = *root + "/run/owlstay";
    }
    if (auto dir = env("OWL_DRY_TOOLS")) {
        s.tools = withDryTools(std::move(s.tools), *dir);
    }
    if (auto pretend = env("OWL_PRETEND_ROOT")) {
        if (*pretend == "1") {
            s.pretendRoot = true;
        } else if (*pretend == "0") {
            s.pretendRoot = false;
        }
    }
    return s;
}

} // namespace owl
