#pragma once

#include <string>
#include <vector>

namespace owl {

// One modal question or message: a bold message line, smaller informative text below it, and the
// buttons from right to left (the first is the default, answered by Return).
struct Alert {
    enum class Style { informational, warning, critical };
    std::string message;
    std::string informative;
    std::vector<std::string> buttons; // empty means one "OK"
    Style style = Style::informational;
};

// Modal alerts. Main thread only; blocks until the user answers.
class Alerts {
public:
    virtual ~Alerts() = default;
    // Shows alert and answers the index of the button pressed (0 for the first); -1 when it could not
    // be shown (no display) or was closed without a choice (Escape answers the "Cancel" button when
    // there is one).
    virtual int run(const Alert& alert) = 0;
};

} // namespace owl
