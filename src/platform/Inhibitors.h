#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace owl {

// One program's lock on sleep, idle or the lid switch, as the system's login manager lists it.
struct Inhibitor {
    std::string what; // "sleep", "idle", "handle-lid-switch", … joined by ":"
    std::string who;
    std::string why;
    std::string mode; // "block" or "delay"
    std::uint32_t uid = 0;
    std::uint32_t pid = 0;

    bool operator==(const Inhibitor&) const = default;
};

// The system's list of inhibitors. May block briefly: work queue only.
class Inhibitors {
public:
    virtual ~Inhibitors() = default;
    // Every inhibitor now; absent when the login manager cannot be asked.
    virtual std::optional<std::vector<Inhibitor>> list() = 0;
};

} // namespace owl
