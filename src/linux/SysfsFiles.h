#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace owl::sysfs {

// text without surrounding white space (ASCII blanks and line ends).
std::string_view trim(std::string_view text);

// The file's text without surrounding white space; absent when it cannot be read or holds nothing.
// Reads at most a few kilobytes: sysfs attributes and /proc/stat's first lines fit.
std::optional<std::string> readText(const std::string& path);

// The file's text as a whole decimal integer; absent for anything else (garbage, empty, overflow).
std::optional<std::int64_t> readInteger(const std::string& path);

// The same rule for a text already read.
std::optional<std::int64_t> parseInteger(std::string_view text);

// The names in folder, sorted, without "." and ".."; absent when the folder cannot be read.
std::optional<std::vector<std::string>> listFolder(const std::string& folder);

// The same, empty when the folder cannot be read.
std::vector<std::string> entries(const std::string& folder);

} // namespace owl::sysfs
