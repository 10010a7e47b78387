#pragma once

#include "logic/Hold.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace owl::command {

// The status document is a few kilobytes; far larger is not one.
inline constexpr std::size_t statusLimit = 1024 * 1024;

// The app's status document at path, parsed; absent when it is missing or not JSON. Anything else in
// its place (a FIFO, a link, a folder, a huge file) is skipped with one line naming it.
std::optional<nlohmann::json> readStatusDocument(const std::string& path);

// The holds of folder as the app reads them, with one line for each entry it skips.
std::vector<Hold> readHoldsSaying(const std::string& folder);

// "owlstay: skipped PATH: WHY" on standard error.
void saySkipped(const std::string& path, const std::string& why);

} // namespace owl::command
