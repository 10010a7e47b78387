#pragma once

#include <string>

namespace owl {

// The user's default web browser.
class Browser {
public:
    virtual ~Browser() = default;
    // Opens url; false when no browser took it.
    virtual bool open(const std::string& url) = 0;
};

} // namespace owl
