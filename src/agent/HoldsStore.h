#pragma once

#include "base/Paths.h"
#include "logic/Hold.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace owl {

// The hold files: one JSON object per hold in the holds folder, named after its id. The command
// writes them, the app reads and removes them. The folder argument defaults to Paths::holds().
namespace Holds {

// Every readable hold, by since and then id. A missing folder, or a link in its place, is an empty
// one. Files that are not ".json", not regular, larger than Limits::holdFileBytes, not a hold, or
// not named after their hold's id are skipped and left in place; nothing read can block.
std::vector<Hold> readAll(const std::string& folder = Paths::holds());

// The same, telling skipped(name, why) about every ".json" entry that is not read as a hold.
using SkipReport = std::function<void(const std::string& name, const std::string& why)>;
std::vector<Hold> readAll(const std::string& folder, const SkipReport& skipped);

// Writes hold as the command does (compact JSON, sorted keys, one rename); gives the error text.
std::optional<std::string> write(const Hold& hold, const std::string& folder = Paths::holds());

// Deletes the hold's file, the one named after its id that it was read from; failures are ignored.
void remove(const Hold& hold, const std::string& folder = Paths::holds());

// Deletes every ".json" entry of the folder, never through a link to another folder; other files
// and failures are left alone.
void removeAll(const std::string& folder = Paths::holds());

// What stands where a regular file should, for people: "is a folder", "is a FIFO", "is a device", ...
std::string notRegularText(mode_t mode);

// Whether process pid exists, also when it belongs to another user.
bool isAlive(std::int64_t pid);

} // namespace Holds

// The holds folder read again only when it may have changed: its modification time moved (the
// command and the app add and remove hold files by rename and unlink), that time is too recent to
// rule out a change within the same clock tick, or a minute has passed since the last full read (a
// file rewritten in place leaves the folder's time alone). One thread at a time.
class HoldFolderReader {
public:
    explicit HoldFolderReader(std::string folder = Paths::holds());

    // The holds as Holds::readAll gives them. wallNow and monotonicNow are seconds.
    const std::vector<Hold>& read(double wallNow, double monotonicNow);
    // Whether the last read went to the files.
    bool lastReadWasFull() const { return lastFull_; }

private:
    std::string folder_;
    std::vector<Hold> holds_;
    std::optional<std::int64_t> seenChange_; // the folder's mtime in nanoseconds at the last read
    double readAt_ = 0;                      // monotonic time of the last full read
    bool readOnce_ = false;
    bool lastFull_ = false;
};

} // namespace owl
