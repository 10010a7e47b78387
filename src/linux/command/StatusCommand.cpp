// status: the app's status document, as one line or as it is.
#include "agent/StatusText.h"
#include "agent/TimeText.h"
#include "linux/command/Documents.h"
#include "linux/command/Outcome.h"
#include "linux/command/Places.h"
#include "linux/command/SafeRead.h"
#include "linux/command/Verbs.h"

#include <cstdio>

namespace owl::command {

// Every argument is checked before the file is touched. The steps below rely on fail not
// returning: the bytes are used without a further test.
int status(const std::vector<std::string>& arguments) {
    bool asJson = false;
    for (const auto& a : arguments) {
        if (a == "--json") {
            asJson = true;
        } else {
            failUsage("unknown argument: " + a);
        }
    }
    const Places at = places();
    const FileRead read = readBounded(at.status, statusLimit);
    if (read.missing) {
        fail("no status yet (" + at.status + " is missing): is Owlstay running?");
    }
    if (!read.bytes) {
        fail("skipped " + at.status + ": " + read.problem);
    }
    // The bytes go out unparsed, so even a malformed document is passed on, with a line end added.
    if (asJson) {
        std::fwrite(read.bytes->data(), 1, read.bytes->size(), stdout);
        std::fputs("\n", stdout);
        return Status::ok;
    }
    // With exceptions off, broken text gives a discarded value, which is no object either, so one
    // test catches both that and valid JSON such as [1].
    const auto document = nlohmann::json::parse(*read.bytes, nullptr, false);
    if (!document.is_object()) {
        fail("can't read " + at.status);
    }
    std::printf("%s\n", statusLine(document, LocalClock::read(), staleAfter).c_str());
    return Status::ok;
}

} // namespace owl::command
