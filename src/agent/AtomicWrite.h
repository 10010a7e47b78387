#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace owl {

// Writes bytes to a temporary file beside path (path + "." + pid + ".tmp") and renames it over
// path, so readers see the old file or the new one, never a mixture. Gives the error text on
// failure; a failed rename also removes the temporary file.
std::optional<std::string> writeAtomically(const std::string& path, std::string_view bytes);

// Creates folder and any missing parents, each new one with permissions 0755 whatever the umask.
std::optional<std::string> makeFolders(const std::string& folder);

} // namespace owl
