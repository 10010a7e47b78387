#include "linux/OwnSwitch.h"

#include "agent/AtomicWrite.h"
#include "base/Descriptor.h"
#include "base/Names.h"
#include "system/Run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace owl {

namespace {

constexpr std::string_view answerFile = "switch";

// One answer per login session: polkit grants a local desktop session what it refuses an SSH one.
std::string answerPath(const HelperSettings& settings) {
    return settings.userFolder + "/" + std::string(answerFile) +
           (settings.session.empty() ? std::string() : "-" + settings.session);
}

SwitchOutcome needsRoot(const std::string& why) {
    return {Statuses::pmsetNeedsRoot, "pmset: " + why + "; the root switch (sudo) is needed"};
}

// Whether the holder's words say polkit refused: only that is worth remembering. A time-out or a busy
// bus says nothing about what this session may do.
bool refused(const std::string& output) {
    for (const char* words :
         {"Access denied", "Permission denied", "not authorized", "authentication required",
          "Error.AccessDenied", "Error.InteractiveAuthorizationRequired"}) {
        if (output.find(words) != std::string::npos) {
            return true;
        }
    }
    return false;
}

enum class Trial { granted, refused, noLogin, unknown };

// logind's answer without keeping anything: the holder's trial, which lets go at once. Unknown when it
// gave none (no refusal, no grant).
Trial tryOwnHolder(const HelperSettings& settings, std::string* why) {
    const RunResult result = runRaw(settings.tools.path(holderProgram), {"--try"});
    if (result.status == 0) {
        return Trial::granted;
    }
    if (result.status == Statuses::noLoginManager) {
        if (why != nullptr) {
            *why = result.output.substr(result.output.rfind("owlstay-holder: ", 0) == 0 ? 16 : 0);
        }
        return Trial::noLogin;
    }
    return refused(result.output) ? Trial::refused : Trial::unknown;
}

} // namespace

std::string_view switchPathName(SwitchPath path) {
    switch (path) {
    case SwitchPath::own:
        return "own";
    case SwitchPath::root:
        return "root";
    case SwitchPath::none:
        break;
    }
    return "none";
}

std::optional<SwitchPath> parseSwitchPath(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    if (text == "own") {
        return SwitchPath::own;
    }
    if (text == "root") {
        return SwitchPath::root;
    }
    return std::nullopt;
}

std::optional<SwitchPath> settledPath(const PathFacts& facts) {
    if (facts.callerIsRoot || !facts.runtimeFolder) {
        return SwitchPath::root;
    }
    return facts.remembered;
}

std::optional<SwitchPath> rememberedPath(const HelperSettings& settings, std::time_t now) {
    if (settings.userFolder.empty()) {
        return std::nullopt;
    }
    Descriptor fd(::open(answerPath(settings).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != settings.user) {
        return std::nullopt;
    }
    // A clock set back makes an answer from the future: not fresh. A file's time may come from a finer
    // clock than time()'s, so an answer written this very moment can read a second ahead: still now.
    if (st.st_mtime > now + 1 || now - st.st_mtime >= pathAnswerLifetime) {
        return std::nullopt;
    }
    char buffer[16];
    const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
    return n > 0 ? parseSwitchPath(std::string_view(buffer, static_cast<size_t>(n))) : std::nullopt;
}

void rememberPath(const HelperSettings& settings, SwitchPath path) {
    if (settings.userFolder.empty() || (::mkdir(settings.userFolder.c_str(), 0700) != 0 && errno != EEXIST)) {
        return;
    }
    // Only a cache: a failure to write it costs another question next time, nothing else.
    const std::string final = answerPath(settings);
    std::string temporary;
    Descriptor fd(createTemporaryBeside(final, temporary));
    if (fd.fd < 0) {
        return;
    }
    const std::string text = std::string(switchPathName(path)) + "\n";
    if (::write(fd.fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::rename(temporary.c_str(), final.c_str()) != 0) {
        ::unlink(temporary.c_str());
    }
}

SwitchPath switchPath(const HelperSettings& settings, std::string* why) {
    const PathFacts facts{settings.callerIsRoot(), !settings.userFolder.empty(),
                          rememberedPath(settings, std::time(nullptr))};
    const auto settled = settledPath(facts);
    if (settled == SwitchPath::own) {
        return SwitchPath::own;
    }
    // Root's holder needs logind as much as the session's does: without one, no rule helps either.
    const Trial trial = tryOwnHolder(settings, why);
    if (trial == Trial::noLogin) {
        return SwitchPath::none;
    }
    if (settled) {
        return *settled;
    }
    if (trial == Trial::unknown) {
        return SwitchPath::root; // this time; the next switch asks again
    }
    const SwitchPath answer = trial == Trial::granted ? SwitchPath::own : SwitchPath::root;
    rememberPath(settings, answer);
    return answer;
}

SwitchOutcome ownSwitch(const HelperSettings& settings, bool disable) {
    if (settings.userFolder.empty()) {
        return needsRoot("no private runtime folder (XDG_RUNTIME_DIR) for this session's own inhibitor");
    }
    const HelperSettings own = settings.ownHolder();
    if (!disable) {
        if (SwitchOutcome ended = enableSleep(own); ended.status != 0) {
            return ended;
        }
        if (sleepDisabledNow(settings.stateFolder, holderIdentity(settings)).value_or(true)) {
            return needsRoot("the root inhibitor is on too, and only root can end it");
        }
        return {};
    }
    const PathFacts facts{false, true, rememberedPath(settings, std::time(nullptr))};
    if (settledPath(facts) == SwitchPath::root) {
        return needsRoot(
            "logind does not let this session block sleep itself (asked less than a minute ago)");
    }
    SwitchOutcome taken = disableSleep(own);
    if (taken.status == 0) {
        rememberPath(settings, SwitchPath::own);
        return taken;
    }
    if (taken.status == Statuses::noLoginManager) {
        return taken;
    }
    if (refused(taken.message)) {
        rememberPath(settings, SwitchPath::root);
    }
    return needsRoot(taken.message.substr(taken.message.rfind("pmset: ", 0) == 0 ? 7 : 0));
}

} // namespace owl
