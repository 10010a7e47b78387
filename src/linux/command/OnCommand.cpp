// on and run: a hold file for the session, the switch, the marker in the preferences and a poll for
// the app, all of them or none.
#include "agent/AtomicWrite.h"
#include "agent/HoldsStore.h"
#include "agent/StatusText.h"
#include "agent/TimeText.h"
#include "base/Names.h"
#include "base/Text.h"
#include "base/Translation.h"
#include "linux/PlistPreferences.h"
#include "linux/RuntimeFolder.h"
#include "linux/SocketNotifications.h"
#include "linux/command/Documents.h"
#include "linux/command/HoldOptions.h"
#include "linux/command/Outcome.h"
#include "linux/command/Places.h"
#include "linux/command/Session.h"
#include "linux/command/Switch.h"
#include "linux/command/Verbs.h"
#include "logic/HoldFileName.h"
#include "logic/HoldJson.h"
#include "system/Prefs.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace owl::command {

namespace {

// Characters that are one byte in every locale, so a cut never splits one.
bool plainWord(std::string_view text) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._/:@+,-", c) != nullptr;
    });
}

// text cut to its first 24 characters, an ellipsis marking the cut (whole when it holds other characters).
std::string cut24(const std::string& text) {
    // A plain word of exactly 24 characters stays whole; one of 30 becomes its first 24 and the
    // ellipsis.
    if (!plainWord(text) || text.size() <= 24) {
        return text;
    }
    return text.substr(0, 24) + "\u2026";
}

// A run's default name: the program and, when it is a plain word, the first argument, each cut short.
// Never the whole command line: others may see names, and arguments carry tokens.
std::string runName(const std::vector<std::string>& command) {
    // The command must not be empty; onOrRun checks that before calling.
    const std::string& program = command.front();
    std::string name =
        cut24(program.substr(program.rfind('/') == std::string::npos ? 0 : program.rfind('/') + 1));
    if (command.size() >= 2) {
        const std::string& first = command[1];
        // Options and NAME=value arguments are left out. "/usr/bin/make test" gives "make test",
        // while "make -j8" gives just "make".
        if (!first.empty() && first.front() != '-' && first.find('=') == std::string::npos &&
            plainWord(first)) {
            name += " " + cut24(first);
        }
    }
    return name;
}

// Follows the search execvp will make, so that a missing program is reported before anything has
// been switched or written. A name with a slash is tested as it stands, without PATH.
bool onPath(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        return ::access(program.c_str(), X_OK) == 0;
    }
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
    while (true) {
        const auto colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        // An empty entry in PATH, as in "/bin::/usr/bin", means the current folder.
        if (folder.empty()) {
            folder = ".";
        }
        struct stat st {};
        const std::string candidate = folder + "/" + program;
        // The regular file test is needed because a folder that may be entered also passes X_OK.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        // Without a further colon, substr took the whole rest, so this was the last folder.
        if (colon == std::string_view::npos) {
            return false;
        }
        folders.remove_prefix(colon + 1);
    }
}

std::string wholeText(const nlohmann::json& value) {
    if (!value.is_number()) {
        return "?";
    }
    const double v = value.get<double>();
    // The fraction is dropped, so 79.6 shows as "79". The bounds keep the conversion to long long
    // defined; a larger number is shown as JSON writes it.
    return v > -1e15 && v < 1e15 ? std::to_string(static_cast<long long>(v)) : value.dump();
}

// What may end the hold early, from the app's status: its own timer, the battery guard.
std::string caveats(const nlohmann::json& status, const LocalClock& clock, std::optional<double> end,
                    bool& cutShort) {
    std::string said;
    const auto timer = status.find("timer_until");
    if (timer != status.end() && timer->is_number()) {
        const double at =
            static_cast<double>(static_cast<long long>(std::clamp(timer->get<double>(), -1e15, 1e15)));
        if (at > double(clock.now) && (!end || *end > at)) {
            cutShort = true;
            // TRANSLATORS: %1$s is a time of day ("18:30" or "Thu 09:30"), %2$s how long until then ("2h
            // 5m").
            said +=
                fill(tr("But Owlstay's own timer ends keeping awake at %1$s (in %2$s), whatever the holds."),
                     {timeOfDay(at, clock), shownDuration(at - double(clock.now))}) +
                "\n";
        }
    }
    const auto guards = status.find("guards");
    const auto battery = status.find("battery");
    if (guards != status.end() && guards->is_object() && guards->value("battery", nlohmann::json()) == true &&
        battery != status.end() && battery->is_object() &&
        battery->value("on_battery", nlohmann::json()) == true) {
        // TRANSLATORS: %1$s is the battery's charge in percent, %2$s the charge at which Owlstay lets the
        // machine sleep; %% is the percent sign.
        said += fill(tr("The battery guard may end it sooner: the machine is on battery (%1$s%%) and Owlstay "
                        "lets it sleep at %2$s%%."),
                     {wholeText(battery->value("percent", nlohmann::json())),
                      wholeText(guards->value("battery_floor", nlohmann::json()))}) +
                "\n";
    }
    return said;
}

// Signals that would cut on short wait while it switches and records; they act once it is done.
class HeldSignals {
public:
    HeldSignals() {
        sigemptyset(&set_);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            sigaddset(&set_, signal);
        }
        ::sigprocmask(SIG_BLOCK, &set_, &old_);
    }
    ~HeldSignals() { release(); }
    // Whether one came while held.
    bool pending() const {
        sigset_t came{};
        ::sigpending(&came);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            if (sigismember(&came, signal) == 1) {
                return true;
            }
        }
        return false;
    }
    void release() {
        if (held_) {
            held_ = false;
            ::sigprocmask(SIG_SETMASK, &old_, nullptr);
        }
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t set_{};
    // The mask from before, put back whole, so a signal that was already blocked then stays
    // blocked.
    sigset_t old_{};
    bool held_ = true;
};

} // namespace

int onOrRun(const std::vector<std::string>& arguments, bool isRun, mode_t userUmask) {
    const HoldOptions options = parseHoldOptions(arguments, isRun, Holds::isAlive);
    if (isRun) {
        if (options.command.empty()) {
            // TRANSLATORS: 'run' and the example are as typed.
            failUsage(tr("run needs a command, like: owlstay run 2h -- make"));
        }
        if (!onPath(options.command.front())) {
            // TRANSLATORS: %s is the command the user gave.
            fail(fill(tr("%s: command not found"), {options.command.front()}), Status::notFound);
        }
    }

    const auto session = findSession(::getpid(), ::getppid(), procFields);
    std::string id = options.id;
    std::string name = options.name;
    std::optional<std::int64_t> pid = options.pid;
    if (isRun) {
        pid = ::getpid();
        if (id.empty()) {
            id = "run-" + std::to_string(*pid);
        }
        if (name.empty()) {
            name = runName(options.command);
        }
    } else if (options.binding == Binding::pid) {
        if (id.empty()) {
            id = "pid-" + std::to_string(*pid);
        }
        if (name.empty()) {
            const auto fields = procFields(static_cast<pid_t>(*pid));
            name = fields ? fields->command + " (pid " + std::to_string(*pid) + ")"
                          : "pid " + std::to_string(*pid);
        }
    } else {
        if (!session && options.binding != Binding::none && id.empty()) {
            fail(tr("can't find this session's process; use --pid PID, or --no-pid with a duration"));
        }
        if (id.empty()) {
            id = session ? "session-" + std::to_string(session->pid) : "session";
        }
        if (name.empty()) {
            name = session ? session->name : id;
        }
        if (options.binding == Binding::session && session) {
            pid = session->pid;
        }
    }

    const LocalClock clock = LocalClock::read();
    std::optional<double> end;
    if (options.untilAt) {
        std::int64_t wait = *options.untilAt - ((clock.now + clock.zoneOffset) % 86400 + 86400) % 86400;
        end = double(clock.now + (wait > 0 ? wait : wait + 86400));
    } else if (options.duration) {
        end = double(clock.now + *options.duration);
    }
    Hold hold;
    hold.id = utf8Lossy(id);
    hold.name = utf8Lossy(name);
    hold.pid = pid;
    hold.since = double(clock.now);
    hold.until = end;
    hold.display = options.display;
    if (!options.why.empty()) {
        hold.why = utf8Lossy(options.why);
    }

    const Places at = places();
    const auto statusDocument = readStatusDocument(at.status);
    const std::string appWas = appState(statusDocument, clock, staleAfter);
    bool cutShort = false;
    std::string mayEnd;
    if (appWas.empty() || appWas == "asleep") {
        mayEnd = caveats(*statusDocument, clock, end, cutShort);
    }

    // From here on a signal waits: before the switch it ends on with nothing left behind (no staged
    // file), after it only once the hold and the marker are written.
    HeldSignals held;
    // The hold is staged before the switch, so a folder that cannot be written changes nothing, and it
    // appears only after the setting is on.
    if (makeFolders(at.support, privateFolderMode) || makeFolders(at.holds, privateFolderMode)) {
        // TRANSLATORS: %s is a folder.
        fail(fill(tr("couldn't create %s"), {at.holds}));
    }
    // The app never reads holds through a link: a hold written there would keep nothing awake.
    if (struct stat st{}; ::lstat(at.holds.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        // TRANSLATORS: %s is the holds folder.
        fail(fill(tr("%s is a link or no folder, where the app reads no holds; nothing changed"),
                  {visibleText(at.holds)}));
    }
    const std::string final = at.holds + "/" + holdFileName(hold.id);
    std::string staged;
    // TRANSLATORS: %s is a file.
    const char* const couldNotWrite = tr("couldn't write %s");
    {
        const int fd = createTemporaryBeside(final, staged);
        const std::string bytes = compactJson(toJson(hold));
        const bool written =
            fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        if (fd >= 0 && ::close(fd) != 0) {
            ::unlink(staged.c_str());
            fail(fill(couldNotWrite, {staged}));
        }
        if (!written) {
            if (fd >= 0) {
                ::unlink(staged.c_str());
            }
            fail(fill(couldNotWrite, {fd >= 0 ? staged : final + ".tmp"}));
        }
    }

    if (held.pending()) {
        ::unlink(staged.c_str());
        held.release();
        fail(tr("stopped before switching; nothing changed"));
    }
    const ToolTable tools = commandTools();
    SwitchedOn switched;
    try {
        switched = switchOn(tools);
    } catch (...) {
        ::unlink(staged.c_str());
        throw;
    }
    if (switched.status != 0) {
        ::unlink(staged.c_str());
        throw Exit{switched.status};
    }
    if (::rename(staged.c_str(), final.c_str()) != 0) {
        ::unlink(staged.c_str());
        warn(fill(couldNotWrite, {final}));
        undoSwitch(switched);
        throw Exit{Status::failed};
    }
    int result = Status::ok;
    PlistPreferences preferences(at.preferencesFolder);
    if (!Prefs::setEnabledMarker(preferences, EnabledMarker{hold.since, std::string("cli")})) {
        warn(tr("couldn't record the switch in Owlstay's preferences; Owlstay won't end it when the sessions "
                "end"));
        result = Status::failed;
    }
    if (const auto runtime = owlRuntimeFolder()) {
        postToFolder(*runtime, Names::poll);
    }
    // A signal that came meanwhile acts now, with everything in place.
    held.release();

    if (isRun) {
        std::fflush(nullptr);
        ::umask(userUmask);
        std::vector<char*> argv;
        for (const auto& a : options.command) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        const int err = errno;
        fail(options.command.front() + ": " + errorText(err), err == ENOENT ? Status::notFound : 126);
    }

    std::string bound;
    if (options.binding == Binding::session && pid) {
        // TRANSLATORS: follows how long a hold lasts; %s is the session's process id.
        bound = fill(tr(", or until this session ends (pid %s)"), {std::to_string(*pid)});
    } else if (options.binding == Binding::pid) {
        // TRANSLATORS: follows how long a hold lasts; %s is a process id.
        bound = fill(tr(", or until process %s exits"), {std::to_string(*pid)});
    }
    // A hold that Owlstay's own timer cuts short is not kept awake as long as asked: say so.
    const char* const doing =
        cutShort ? (options.display ? tr("Held with the screen on") : tr("Held"))
                 : (options.display ? tr("Keeping awake with the screen on") : tr("Keeping awake"));
    const std::string endText =
        end
            // TRANSLATORS: how long a hold lasts: %1$s a time of day ("18:30"), %2$s the time until then ("2h
            // 5m").
            ? fill(tr("until %1$s (%2$s)"), {timeOfDay(*end, clock), shownDuration(*end - double(clock.now))})
            : std::string(tr("until released"));
    std::string shown = visibleText(hold.name);
    if (hold.why) {
        // TRANSLATORS: a hold's name, then why it keeps the machine awake.
        shown = fill(tr("%s \u2014 %s"), {shown, visibleText(*hold.why)});
    }
    // TRANSLATORS: what 'owlstay on' did: %1$s "Keeping awake" or "Held" (with the screen on), %2$s how
    // long ("until 18:30 (2h 5m)" or "until released"), %3$s what else ends it (", or until process 42
    // exits", or nothing), %4$s the hold's name.
    const std::string done = fill(tr("%1$s %2$s%3$s: %4$s"), {doing, endText, bound, shown});
    std::printf("%s\n%s", done.c_str(), mayEnd.c_str());
    if (appWas == "none") {
        std::fprintf(
            stderr, "%s\n",
            tr("Note: Owlstay has not written its status yet; it takes over the hold when it runs."));
    } else if (appWas == "stopped") {
        std::fprintf(stderr, "%s\n",
                     tr("Note: Owlstay is not running; it takes over the hold when it starts."));
    } else if (!appWas.empty() && appWas != "asleep") {
        // TRANSLATORS: %s is how long the status went without an update, like "10m".
        const std::string note = fill(
            tr("Note: Owlstay hasn't updated its status for %s; it takes over the hold when it runs again."),
            {appWas});
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    return result;
}

} // namespace owl::command
