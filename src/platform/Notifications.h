#pragma once

#include <functional>
#include <string_view>

namespace owl {

// Named notifications shared by every process of the user (the poll request, "opened again").
class Notifications {
public:
    virtual ~Notifications() = default;
    // Delivers name to every observing process of this user, this one included; never blocks.
    virtual void post(std::string_view name) = 0;
    // Calls handler on the main thread for every post of name from now on.
    virtual void observe(std::string_view name, std::function<void()> handler) = 0;
};

} // namespace owl
