#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace owl {

// text as one single-quoted shell word; each ' inside becomes '\''.
std::string shellQuote(std::string_view text);

// word as one shell word, left as it is when it needs no quoting, so the usual tool paths stay exactly
// as the sudoers rule spells them.
std::string shellWord(const std::string& word);

// The folder holding path: the path without its last component.
std::string parentFolder(std::string_view path);

// parts joined with separator between them.
std::string joined(const std::vector<std::string>& parts, std::string_view separator);

} // namespace owl
