#pragma once

#include <cstdint>
#include <string_view>

namespace owl {

// The process's declaration that it is doing work the user asked for, held while keeping awake, so
// the system does not throttle it; idle system sleep stays allowed.
class Activity {
public:
    using Token = std::uint64_t;
    virtual ~Activity() = default;
    // Begins an activity with reason; the token ends it.
    virtual Token begin(std::string_view reason) = 0;
    // Ends the activity of token; unknown tokens are ignored.
    virtual void end(Token token) = 0;
};

} // namespace owl
