#pragma once

#include <optional>
#include <string>

namespace owl {

// The first Wi-Fi interface under root + "/sys/class/net" in name order; absent without one.
std::optional<std::string> wifiInterface(const std::string& root);

// The interface a macOS interface name stands for: a real interface of that name, else the
// Wi-Fi interface for "en0" (the Wi-Fi port of a notebook Mac); absent when there is none.
std::optional<std::string> interfaceFor(const std::string& root, const std::string& name);

// The IPv4 default gateway of interface in dotted form, from root + "/proc/net/route" (the
// route with the lowest metric); absent when the interface has none.
std::optional<std::string> defaultGateway(const std::string& root, const std::string& interface);

// Whether the Wi-Fi router is a phone's hotspot, read in this process as the ipconfig helper reads
// it: absent when the routing table cannot be read or Wi-Fi has no router.
std::optional<bool> hotspotFromRoutes(const std::string& root);

} // namespace owl
