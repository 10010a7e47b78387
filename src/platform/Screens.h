#pragma once

#include "platform/Geometry.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace owl {

// One display: its whole frame and the part left free of menu bars, docks and panels.
struct Screen {
    Rect frame;
    Rect visibleFrame;
};

// The displays, in global coordinates (origin top left, y down).
class Screens {
public:
    virtual ~Screens() = default;
    // Every display, in the system's order.
    virtual std::vector<Screen> screens() const = 0;
    // The index into screens() of the main display; absent when there is none.
    virtual std::optional<std::size_t> mainScreen() const = 0;
    // Where the mouse pointer is; absent when the system cannot tell.
    virtual std::optional<Point> mouseLocation() const = 0;
};

} // namespace owl
