#pragma once

namespace owl {

// A rectangle on the screens, in points.
struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const ScreenRect&) const = default;
};

} // namespace owl
