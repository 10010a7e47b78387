#pragma once

#include <string_view>

namespace owl {

// Short system sounds by name ("Pop", "Tink").
class Sounds {
public:
    virtual ~Sounds() = default;
    // Starts the sound and returns at once; a sound the system does not have plays nothing.
    virtual void play(std::string_view name) = 0;
};

} // namespace owl
