#pragma once

#include <string>
#include <string_view>

namespace owl {

// text as an AppleScript string literal: backslashes doubled first, then double quotes escaped.
std::string appleScriptQuote(std::string_view text);

// "do shell script" with command quoted, asking for administrator rights when administrator is set.
std::string appleScriptSource(std::string_view command, bool administrator);

} // namespace owl
