/*
 * Reads from the kernel's ACPI button files whether the lid is closed, and gives no value where
 * none of them says so clearly.
 */
#include "linux/LidState.h"

#include "linux/SysfsFiles.h"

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
    // "state:      closed\n" comes out as "closed". A first non-blank was found, so
    // find_last_not_of finds one too.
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
    const std::string folder = root + "/proc/acpi/button/lid/";
    for (const std::string& lid : sysfs::entries(folder)) {
        const auto text = sysfs::readText(folder + lid + "/state");
        // A lid whose state is unreadable or unknown is passed over; the first that parses
        // decides.
        if (auto closed = text ? parseLidState(*text) : std::nullopt) {
            return closed;
        }
    }
    return std::nullopt;
}

} // namespace owl
