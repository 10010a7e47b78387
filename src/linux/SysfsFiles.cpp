/*
 * Small readers for kernel attribute files and folders, which report every failure as an absent
 * value rather than an error code. readText does one bounded read and trims it, and readInteger
 * passes that text to parseInteger.
 */
#include "linux/SysfsFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

namespace owl::sysfs {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

// The result points into the caller's text, which must outlive it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<std::string> readText(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    // Content beyond 4096 bytes is cut off, not refused.
    char buffer[4096];
    std::size_t used = 0;
    bool failed = false;
    while (used < sizeof buffer) {
        const ssize_t got = ::read(fd, buffer + used, sizeof buffer - used);
        if (got < 0) {
            // Drivers answer reads of a sensor that is powered down with an error (ENODATA, EIO).
            failed = true;
            break;
        }
        used += static_cast<std::size_t>(got);
        // Attributes arrive in one read; a short read is the end, which spares a second call.
        if (got == 0 || used < sizeof buffer) {
            break;
        }
    }
    ::close(fd);
    if (failed) {
        return std::nullopt;
    }
    const std::string_view text = trim(std::string_view(buffer, used));
    if (text.empty()) {
        return std::nullopt;
    }
    return std::string(text);
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    text = trim(text);
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is not part of the number, so "37%" parses as
    // 37 with end at the percent sign and is refused here. A leading minus is accepted, a plus is
    // not.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> readInteger(const std::string& path) {
    const auto text = readText(path);
    return text ? parseInteger(*text) : std::nullopt;
}

std::optional<std::vector<std::string>> listFolder(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    ::closedir(dir);
    // readdir promises no order; sorting keeps choices such as the first present battery the same
    // from one reading to the next. The order is by bytes, so "BAT10" comes before "BAT2".
    std::sort(names.begin(), names.end());
    return names;
}

// An unreadable folder and an empty one look the same here; a caller that must tell them apart
// needs listFolder.
std::vector<std::string> entries(const std::string& folder) {
    return listFolder(folder).value_or(std::vector<std::string>{});
}

} // namespace owl::sysfs
