/*
 * Decides whether two texts of the command differ by comparing, in order, the lines left after
 * filtering.
 */
#include "install/ToolDiff.h"

#include <vector>

namespace owl {

namespace {

std::string_view stripped(std::string_view line) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = line.find_last_not_of(" \t");
    return line.substr(first, last - first + 1);
}

// "#!/bin/sh", "# note", "VERSION=2" and "run" leave the first and last. Lines are kept
// unstripped, so changed indentation counts as a difference. The views point into text, which must
// outlive them.
std::vector<std::string_view> meaningfulLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view piece = text.substr(start, end - start);
        const std::string_view bare = stripped(piece);
        const bool comment = bare.starts_with("#") && !bare.starts_with("#!");
        if (!bare.empty() && !bare.starts_with("VERSION=") && !comment) {
            lines.push_back(piece);
        }
        start = end + 1;
    }
    return lines;
}

} // namespace

bool toolDiffers(std::string_view a, std::string_view b) {
    return meaningfulLines(a) != meaningfulLines(b);
}

} // namespace owl
