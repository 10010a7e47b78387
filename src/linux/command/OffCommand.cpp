// off: marks holds released, each rewritten whole by one rename; the app lets the machine sleep once
// the quiet time after the last one has passed.
#include "agent/AtomicWrite.h"
#include "agent/HoldsStore.h"
#include "agent/TimeText.h"
#include "base/Names.h"
#include "base/Text.h"
#include "base/Translation.h"
#include "linux/RuntimeFolder.h"
#include "linux/SocketNotifications.h"
#include "linux/command/Documents.h"
#include "linux/command/HoldOptions.h"
#include "linux/command/Outcome.h"
#include "linux/command/Places.h"
#include "linux/command/SafeRead.h"
#include "linux/command/Session.h"
#include "linux/command/Verbs.h"
#include "logic/HoldFileName.h"
#include "logic/HoldJson.h"
#include "logic/Holds.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace owl::command {

namespace {

// The hold as released at now, in the form the app writes; the name as the file has it, since the
// app's reader shortens long ones for showing.
std::string releasedText(const Hold& hold, const std::string& path, double now) {
    // Works on a copy, so the caller's hold keeps its state. The file is read again only for its
    // name; if it can't be read or holds no string name, the name from the hold is used.
    Hold released = hold;
    released.released = now;
    nlohmann::json json = toJson(released);
    const FileRead raw = readBounded(path, static_cast<std::size_t>(Limits::holdFileBytes));
    if (raw.bytes) {
        // With false as the third argument, malformed JSON gives a discarded value instead of an
        // exception, and is_object() is then false.
        const auto file = nlohmann::json::parse(*raw.bytes, nullptr, false);
        if (file.is_object() && file.contains("name") && file["name"].is_string()) {
            json["name"] = file["name"];
        }
    }
    return compactJson(json);
}

} // namespace

int off(const std::vector<std::string>& arguments) {
    bool all = false;
    std::string id;
    std::optional<std::int64_t> pid;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--all") {
            all = true;
        } else if (a == "--id") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                // TRANSLATORS: %s is an option, like --name.
                failUsage(fill(tr("%s needs a value"), {a}));
            }
            id = arguments[++i];
        } else if (a == "--pid") {
            if (i + 1 >= arguments.size()) {
                // TRANSLATORS: %s is the option --pid.
                failUsage(fill(tr("%s needs a process id"), {a}));
            }
            const std::string& text = arguments[++i];
            pid = parsePid(text);
            if (!pid) {
                // TRANSLATORS: %1$s is the option --pid, %2$s what the user gave it.
                failUsage(fill(tr("%1$s %2$s: not a process id"), {a, text}));
            }
        } else {
            // TRANSLATORS: %s is what the user typed.
            failUsage(fill(tr("unknown argument: %s"), {a}));
        }
    }
    if (!all && id.empty()) {
        if (pid) {
            id = "pid-" + std::to_string(*pid);
        } else {
            const auto session = findSession(::getpid(), ::getppid(), procFields);
            if (!session) {
                fail(tr("can't find this session; use --id ID or --all"));
            }
            id = "session-" + std::to_string(session->pid);
        }
    }
    const Places at = places();
    const double now = double(std::time(nullptr));
    std::vector<Hold> holds;
    if (all) {
        holds = readHoldsSaying(at.holds);
    } else {
        const std::string wanted = utf8Lossy(id);
        const std::string file = holdFileName(wanted);
        for (Hold& hold : readHoldsSaying(at.holds)) {
            if (holdFileName(hold.id) == file) {
                holds.push_back(std::move(hold));
            }
        }
        if (holds.empty()) {
            // TRANSLATORS: %s is a hold's id; 'owlstay list' is as typed.
            fail(fill(tr("no hold %s here (see owlstay list)"), {visibleText(id)}));
        }
    }
    int count = 0;
    bool failed = false;
    // When the last released one ends: its quiet time (a rule's own, or the sessions'), or its timer
    // where that comes first.
    double lastEnd = now;
    for (const Hold& hold : holds) {
        if (hold.released) {
            continue;
        }
        const std::string path = at.holds + "/" + holdFileName(hold.id);
        if (writeAtomically(path, releasedText(hold, path, now), privateFileMode)) {
            // TRANSLATORS: %s is a file.
            warn(fill(tr("couldn't write %s"), {path}));
            failed = true;
        } else {
            ++count;
            Hold released = hold;
            released.released = now;
            lastEnd = std::max(lastEnd, holdEnd(released).value_or(now));
        }
    }
    if (count > 0) {
        if (const auto runtime = owlRuntimeFolder()) {
            postToFolder(*runtime, Names::poll);
        }
        // Two clauses, each with its own count.
        // TRANSLATORS: %d is how many holds 'owlstay off' released; a clause follows after "; ".
        const std::string released =
            fill(trn("Released %d hold", "Released %d holds", static_cast<unsigned long>(count)),
                 {std::to_string(count)});
        const double minutes = std::ceil((lastEnd - now) / 60.0);
        const std::string then =
            minutes < 1 || !std::isfinite(minutes)
                // TRANSLATORS: follows "Released 1 hold; " when nothing of it keeps the machine awake.
                ? std::string(tr("the machine may sleep now unless another hold keeps it awake."))
                // TRANSLATORS: follows "Released 1 hold; "; %d is the minutes until the machine may sleep.
                : fill(trn("the machine may sleep in %d minute unless another hold keeps it awake.",
                           "the machine may sleep in %d minutes unless another hold keeps it awake.",
                           static_cast<unsigned long>(minutes)),
                       {std::to_string(static_cast<long long>(minutes))});
        std::printf("%s; %s\n", released.c_str(), then.c_str());
    } else if (!failed) {
        if (all) {
            std::puts(tr("No holds to release."));
        } else {
            // TRANSLATORS: %s is a hold's id.
            std::printf("%s\n", fill(tr("Hold %s was already released."), {visibleText(id)}).c_str());
        }
    }
    return failed ? Status::failed : Status::ok;
}

} // namespace owl::command
