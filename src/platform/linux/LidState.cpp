/*
 * Reads from the ACPI button files under root whether the lid is closed. lidClosed gathers the lid
 * folders, sorts them and gives each one's state text to parseLidState; the first definite answer
 * wins. A missing folder, an unreadable file or an unknown word ends as no answer, not as open.
 */
#include "platform/linux/LidState.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace owl {

std::optional<bool> parseLidState(std::string_view text) {
    constexpr std::string_view label = "state:";
    constexpr std::string_view blanks = " \t\n";
    if (!text.starts_with(label)) {
        return std::nullopt;
    }
    text.remove_prefix(label.size());
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    // Trims both ends, so "state:      open\n" becomes "open".
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    if (text == "closed") {
        return true;
    }
    if (text == "open") {
        return false;
    }
    return std::nullopt;
}

std::optional<bool> lidClosed(const std::string& root) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> lids;
    // With the error_code forms a missing folder sets error and skips the loop instead of
    // throwing.
    for (fs::directory_iterator it(root + "/proc/acpi/button/lid", error), end; !error && it != end;
         it.increment(error)) {
        lids.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes several lids be asked in the same order each
    // time.
    std::sort(lids.begin(), lids.end());
    for (const auto& lid : lids) {
        std::ifstream in(lid / "state");
        std::ostringstream text;
        // A file that did not open leaves text empty, which parseLidState refuses, so the next lid
        // is tried.
        text << in.rdbuf();
        if (auto closed = parseLidState(text.str())) {
            return closed;
        }
    }
    return std::nullopt;
}

} // namespace owl
