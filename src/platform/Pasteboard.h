#pragma once

#include <string>

namespace owl {

// The system's general pasteboard (clipboard).
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // Clears the pasteboard, then puts text on it as plain text.
    virtual void setText(const std::string& text) = 0;
};

} // namespace owl
