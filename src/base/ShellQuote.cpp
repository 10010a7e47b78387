/*
 * Puts text into shell words and handles the small string work around paths and lists. shellWord
 * leaves a plain word alone and sends the rest through shellQuote.
 */
#include "base/ShellQuote.h"

namespace owl {

std::string shellQuote(std::string_view text) {
    std::string quoted = "'";
    quoted.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\'') {
            // Closes the quotes, adds an escaped ' and opens them again: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

std::string parentFolder(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    // "/sh" gives "/", not an empty path.
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const auto& part : parts) {
        // Empty parts at the front get no separator, since out is still empty.
        if (!out.empty()) {
            out += separator;
        }
        out += part;
    }
    return out;
}

std::string shellWord(const std::string& word) {
    // An empty word must be quoted, or it would vanish from the command line.
    const bool plain =
        !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                "0123456789/._-+=:,@%") == std::string::npos;
    return plain ? word : shellQuote(word);
}

} // namespace owl
