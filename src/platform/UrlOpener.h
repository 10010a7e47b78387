#pragma once

#include <string>

namespace owl {

// Opens web addresses in the user's default browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Hands address to the browser; false when the desktop could not open it.
    virtual bool open(const std::string& address) = 0;
};

} // namespace owl
