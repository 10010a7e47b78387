#include "linux/HelperSettings.h"

#include "system/TestMode.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace owl {

namespace {

// Only a plain id names a file: anything else from the environment is no session.
bool isSessionId(const std::string& id) {
    return !id.empty() && id.size() <= 32 && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c));
    });
}

std::optional<std::chrono::milliseconds> parseLockWait(const std::string& text) {
    long ms = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    if (error != std::errc() || end != text.data() + text.size() || ms < 0) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(ms);
}

std::optional<uid_t> parseUid(const std::optional<std::string>& text) {
    uid_t uid = 0;
    if (!text || text->empty()) {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), uid);
    return error == std::errc() && end == text->data() + text->size() ? std::optional<uid_t>(uid)
                                                                      : std::nullopt;
}

// The holder lives beside the helpers: next to this program, or in the bundle's Helpers when this is
// the app itself (Contents/MacOS).
std::string holderBesideSelf() {
    char target[4096];
    const ssize_t n = ::readlink("/proc/self/exe", target, sizeof target - 1);
    if (n <= 0) {
        return "";
    }
    std::string folder(target, static_cast<std::size_t>(n));
    folder.erase(folder.rfind('/')); // also drops " (deleted)" when a package update replaced this file
    if (folder.ends_with("/Contents/MacOS")) {
        folder.replace(folder.size() - 5, 5, "Helpers");
    }
    return folder + "/owlstay-holder";
}

} // namespace

bool HelperSettings::callerIsRoot() const {
    return pretendRoot ? *pretendRoot : ::geteuid() == 0;
}

HelperSettings HelperSettings::ownHolder() const {
    HelperSettings own = *this;
    own.otherFolder = stateFolder;
    own.stateFolder = userFolder;
    own.holderOwner = user;
    return own;
}

HelperSettings helperSettings(const EnvLookup& env) {
    HelperSettings s;
    s.tools = linuxTools("");
    s.tools.paths["owlstay-holder"] = holderBesideSelf();
    s.stateFolder = "/run/owlstay";
    s.user = ::getuid();
    // The installed pmset runs as root through sudo or pkexec; an environment that slipped through
    // them must never choose what root runs or where it writes.
    const bool elevated = elevatedBy(env);
    s.asker =
        !elevated ? s.user : parseUid(env("PKEXEC_UID")).value_or(parseUid(env("SUDO_UID")).value_or(s.user));
    if (!elevated && ::geteuid() == ::getuid()) {
        if (auto runtime = env("XDG_RUNTIME_DIR");
            runtime && runtime->size() > 1 && runtime->front() == '/') {
            s.userFolder = *runtime + "/owlstay";
        }
        if (auto session = env("XDG_SESSION_ID"); session && isSessionId(*session)) {
            s.session = *session;
        }
    }
    if (!testModeFrom(env("OWL_DRY_SLEEP")) || elevated) {
        return s;
    }
    s.holderOwner = ::geteuid();
    if (auto wait = env("OWL_LOCK_WAIT_MS")) {
        if (const auto ms = parseLockWait(*wait)) {
            s.lockWait = *ms;
        }
    }
    if (auto root = env("OWL_HOST_ROOT"); root && !root->empty()) {
        s.hostRoot = *root;
        s.stateFolder = *root + "/run/owlstay";
        s.userFolder = *root + "/run/user/owlstay";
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
