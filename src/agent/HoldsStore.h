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

// Every readable hold, by since and then id. A missing folder is an empty one; files that are not
// ".json", not readable or not a hold are skipped and left in place.
std::vector<Hold> readAll(const std::string& folder = Paths::holds());

// Writes hold as the command does (compact JSON, sorted keys, one rename); gives the error text.
std::optional<std::string> write(const Hold& hold, const std::string& folder = Paths::holds());

// Deletes the hold's file; failures are ignored.
void remove(const Hold& hold, const std::string& folder = Paths::holds());

// Deletes every ".json" file of the folder; other files and failures are left alone.
void removeAll(const std::string& folder = Paths::holds());

// Whether process pid exists, also when it belongs to another user.
bool isAlive(std::int64_t pid);

} // namespace Holds

} // namespace owl
