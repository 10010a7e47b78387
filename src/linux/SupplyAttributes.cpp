/*
 * Answers attribute lookups for one supply from a cache that the constructor tries to fill from
 * uevent. If that works, a name not in the cache counts as absent, except the type, which falls
 * back to its own file. Otherwise get reads each attribute's file on first request and keeps the
 * result, failures included, so a file is tried once. Since get is const yet grows the cache,
 * calls from several threads need a lock outside.
 */
#include "linux/SupplyAttributes.h"

#include "linux/SysfsFiles.h"

#include <algorithm>

namespace owl {

namespace {

constexpr std::string_view prefix = "POWER_SUPPLY_";

std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return result;
}

} // namespace

std::optional<std::vector<std::pair<std::string, std::string>>> parseSupplyEvent(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> properties;
    bool named = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const auto eq = line.find('=');
        // The last test drops a line with nothing between prefix and sign, such as
        // "POWER_SUPPLY_=1", which would give an empty attribute name.
        if (!line.starts_with(prefix) || eq == std::string_view::npos || eq == prefix.size()) {
            continue;
        }
        std::string name = lower(line.substr(prefix.size(), eq - prefix.size()));
        named = named || name == "name";
        properties.emplace_back(std::move(name), std::string(sysfs::trim(line.substr(eq + 1))));
    }
    if (!named) {
        return std::nullopt;
    }
    return properties;
}

SupplyAttributes::SupplyAttributes(std::string folder) : folder_(std::move(folder)) {
    const auto text = sysfs::readText(folder_ + "uevent");
    const auto properties = text ? parseSupplyEvent(*text) : std::nullopt;
    if (!properties) {
        return;
    }
    fromEvent_ = true;
    for (const auto& [name, value] : *properties) {
        // An empty property becomes absent, just as readText treats an empty file, so both sources
        // answer alike.
        known_.emplace_back(name, value.empty() ? std::nullopt : std::optional<std::string>(value));
    }
}

std::optional<std::string> SupplyAttributes::get(std::string_view attribute) const {
    for (const auto& [name, value] : known_) {
        if (name == attribute) {
            return value;
        }
    }
    // Older kernels leave the type out of uevent; every other attribute is a property there.
    if (fromEvent_ && attribute != "type") {
        return std::nullopt;
    }
    return known_.emplace_back(std::string(attribute), sysfs::readText(folder_ + std::string(attribute)))
        .second;
}

} // namespace owl
