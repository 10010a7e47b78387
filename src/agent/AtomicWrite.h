#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace owl {

// Holds, the status and the log carry names a user gives, which may be secrets: their folders and
// files are the user's alone.
inline constexpr mode_t privateFolderMode = 0700;
inline constexpr mode_t privateFileMode = 0600;

// Creates a new file beside path under a name nobody can plant in advance (path + ".XXXXXX.tmp"),
// exclusively and mode 0600, so a FIFO, device or link placed there is never opened; sets
// temporary to its name. The descriptor, or -1 with errno set.
int createTemporaryBeside(const std::string& path, std::string& temporary);

// Writes bytes to a temporary file beside path (see createTemporaryBeside) and renames it over
// path, so readers see the old file or the new one, never a mixture. The new file gets mode (less
// what the umask takes away). Gives the error text on failure; a failed rename also removes the
// temporary file.
std::optional<std::string> writeAtomically(const std::string& path, std::string_view bytes,
                                           mode_t mode = 0644);

// Creates folder and any missing parents, each new one with permissions mode whatever the umask.
std::optional<std::string> makeFolders(const std::string& folder, mode_t mode = 0755);

} // namespace owl
