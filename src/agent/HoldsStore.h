#pragma once

#include "base/Paths.h"
#include "logic/Hold.h"

#include <cstdint>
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

// Writes hold as the command does (compact JSON, sorted keys, one rename); gives the error text.
std::optional<std::string> write(const Hold& hold, const std::string& folder = Paths::holds());

// Deletes the hold's file, the one named after its id that it was read from; failures are ignored.
void remove(const Hold& hold, const std::string& folder = Paths::holds());

// Deletes every ".json" entry of the folder, never through a link to another folder; other files
// and failures are left alone.
void removeAll(const std::string& folder = Paths::holds());

// Whether process pid exists, also when it belongs to another user.
bool isAlive(std::int64_t pid);

} // namespace Holds

} // namespace owl
