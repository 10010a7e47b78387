#pragma once

namespace owl {

// Plain geometry in points. Screen and image coordinates have their origin at the top left and y
// growing downward.
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double left() const { return x; }
    double right() const { return x + width; }
    double top() const { return y; }
    double bottom() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool empty() const { return !(width > 0 && height > 0); }
    // Half-open, as the pointer's pixel belongs to one screen only.
    bool contains(Point p) const { return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom(); }
    // True when the two share some area; touching edges do not count.
    bool intersects(const Rect& o) const {
        return !empty() && !o.empty() && left() < o.right() && o.left() < right() && top() < o.bottom() &&
               o.top() < bottom();
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace owl
