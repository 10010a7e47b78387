/*
 * Wraps a shell command as AppleScript source text.
 */
#include "system/AppleScript.h"

namespace owl {

std::string appleScriptQuote(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        // One pass escapes both characters, so an added backslash is never escaped again: a"b
        // becomes a\"b between its quotes.
        if (c == '\\' || c == '"') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string appleScriptSource(std::string_view command, bool administrator) {
    std::string source = "do shell script " + appleScriptQuote(command);
    if (administrator) {
        source += " with administrator privileges";
    }
    return source;
}

} // namespace owl
