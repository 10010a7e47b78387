#pragma once

#include <string>

namespace owl {

// The standard About panel of the app.
class AboutPanel {
public:
    virtual ~AboutPanel() = default;
    // Brings the app to the front and shows the panel with its credits line: credits is the whole
    // text, and the part equal to link carries a link to that address.
    virtual void show(const std::string& credits, const std::string& link) = 0;
};

} // namespace owl
