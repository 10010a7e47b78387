// status: the app's status document, as one line or as it is.
#include "agent/StatusText.h"
#include "agent/TimeText.h"
#include "base/Translation.h"
#include "linux/command/Documents.h"
#include "linux/command/Outcome.h"
#include "linux/command/Places.h"
#include "linux/command/SafeRead.h"
#include "linux/command/Verbs.h"

#include <cstdio>

namespace owl::command {

int status(const std::vector<std::string>& arguments) {
    bool asJson = false;
    for (const auto& a : arguments) {
        if (a == "--json") {
            asJson = true;
        } else {
            // TRANSLATORS: %s is what the user typed.
            failUsage(fill(tr("unknown argument: %s"), {a}));
        }
    }
    const Places at = places();
    const FileRead read = readBounded(at.status, statusLimit);
    if (read.missing) {
        // TRANSLATORS: %s is the status file.
        fail(fill(tr("no status yet (%s is missing): is Owlstay running?"), {at.status}));
    }
    if (!read.bytes) {
        // TRANSLATORS: %1$s is a file, %2$s what is wrong with it, like "is a link".
        fail(fill(tr("skipped %1$s: %2$s"), {at.status, read.problem}));
    }
    if (asJson) {
        std::fwrite(read.bytes->data(), 1, read.bytes->size(), stdout);
        std::fputs("\n", stdout);
        return Status::ok;
    }
    const auto document = nlohmann::json::parse(*read.bytes, nullptr, false);
    if (!document.is_object()) {
        // TRANSLATORS: %s is the status file.
        fail(fill(tr("can't read %s"), {at.status}));
    }
    std::printf("%s\n", statusLine(document, LocalClock::read(), staleAfter).c_str());
    return Status::ok;
}

} // namespace owl::command
