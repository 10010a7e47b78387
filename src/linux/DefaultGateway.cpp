/*
 * Finds the default IPv4 router of a network interface by reading the kernel's route table and
 * sysfs, and asks isHotspotRouter about its address. hotspotFromRoutes ties the steps together:
 * interfaceFor picks the interface, then defaultGateway picks its route. Every path starts with
 * root, so a fixture tree can stand in for the real one.
 */
#include "linux/DefaultGateway.h"

#include "linux/SysfsFiles.h"
#include "system/Hotspot.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace owl {

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::uint32_t> hex(const std::string& text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // from_chars stops at the first character that is not a hex digit, so the end test refuses
    // "00zz"; a value over 32 bits sets error.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<std::string> wifiInterface(const std::string& root) {
    const std::string folder = root + "/sys/class/net/";
    for (const std::string& name : sysfs::entries(folder)) {
        if (exists(folder + name + "/wireless") || exists(folder + name + "/phy80211")) {
            return name;
        }
    }
    return std::nullopt;
}

std::optional<std::string> interfaceFor(const std::string& root, const std::string& name) {
    // The name becomes part of a path, so one with a slash is refused.
    if (!name.empty() && name.find('/') == std::string::npos && exists(root + "/sys/class/net/" + name)) {
        return name;
    }
    // Reached only when no interface is really called en0; the name then stands for the first
    // wireless one listed.
    if (name == "en0") {
        return wifiInterface(root);
    }
    return std::nullopt;
}

std::optional<std::string> defaultGateway(const std::string& root, const std::string& interface) {
    constexpr std::uint32_t up = 0x1;
    constexpr std::uint32_t gateway = 0x2;
    std::ifstream in(root + "/proc/net/route");
    std::string line;
    std::getline(in, line); // the column titles
    std::optional<std::uint32_t> best;
    std::uint32_t bestMetric = 0;
    while (std::getline(in, line)) {
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
        std::istringstream fields(line);
        std::string name, destination, via, flags, refs, use, metric, mask;
        if (!(fields >> name >> destination >> via >> flags >> refs >> use >> metric >> mask) ||
            name != interface) {
            continue;
        }
        const auto dst = hex(destination);
        const auto gw = hex(via);
        const auto fl = hex(flags);
        const auto ms = hex(mask);
        std::uint32_t order = 0;
        const auto [end, error] = std::from_chars(metric.data(), metric.data() + metric.size(), order);
        if (!dst || !gw || !fl || !ms || error != std::errc() || end != metric.data() + metric.size()) {
            continue;
        }
        // A default route has destination and mask zero, and both flag bits set: flags 0003 pass,
        // while 0001, a route without a gateway, does not.
        if (*dst != 0 || *ms != 0 || (*fl & (up | gateway)) != (up | gateway)) {
            continue;
        }
        // The lowest metric wins: of 600 and 100, the route with 100 is kept. On a tie the first
        // one listed stays.
        if (!best || order < bestMetric) {
            best = *gw;
            bestMetric = order;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    // The kernel prints the address as the number it stores, in network byte order.
    in_addr address{};
    address.s_addr = *best;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) {
        return std::nullopt;
    }
    return std::string(text);
}

std::optional<bool> hotspotFromRoutes(const std::string& root) {
    // Only a table that cannot be opened gives no answer; a missing interface or default route
    // still reaches isHotspotRouter, as an empty string.
    if (!std::ifstream(root + "/proc/net/route")) {
        return std::nullopt;
    }
    const auto interface = interfaceFor(root, "en0");
    const auto router = interface ? defaultGateway(root, *interface) : std::nullopt;
    return isHotspotRouter(router.value_or(""));
}

} // namespace owl
