#include "linux/command/Documents.h"

#include "agent/HoldsStore.h"
#include "agent/TimeText.h"
#include "base/Translation.h"
#include "linux/command/Outcome.h"
#include "linux/command/SafeRead.h"

#include <sys/stat.h>

namespace owl::command {

void saySkipped(const std::string& path, const std::string& why) {
    // TRANSLATORS: %1$s is a file, %2$s what is wrong with it, like "is a link".
    warn(fill(tr("skipped %1$s: %2$s"), {visibleText(path), why}));
}

std::optional<nlohmann::json> readStatusDocument(const std::string& path) {
    const FileRead read = readBounded(path, statusLimit);
    if (!read.bytes) {
        if (!read.missing) {
            saySkipped(path, read.problem);
        }
        return std::nullopt;
    }
    auto document = nlohmann::json::parse(*read.bytes, nullptr, false);
    // With exceptions turned off, parse answers bad JSON with a discarded value, so text caught
    // half written simply counts as no document.
    if (document.is_discarded()) {
        return std::nullopt;
    }
    return document;
}

// Holds of the folder as the app reads them, with a line for each entry it skips.
std::vector<Hold> readHoldsSaying(const std::string& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        saySkipped(folder,
                   S_ISLNK(st.st_mode) ? tr("is a link, not the holds folder") : tr("is not a folder"));
        return {};
    }
    return Holds::readAll(folder, [&folder](const std::string& name, const std::string& why) {
        saySkipped(folder + "/" + name, why);
    });
}

} // namespace owl::command
