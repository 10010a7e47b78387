#pragma once

#include "platform/Geometry.h"

#include <array>
#include <cstdint>

namespace owl {

// The sun and the moon, drawn from paths at run time: the small status glyphs (black templates that
// the menu bar tints) and the larger coloured art of the notices. This is the geometry; painting
// belongs to the platform. Drawing is in points with the origin at the top left and y growing
// downward; angles run from +x toward +y (clockwise on screen), in radians inside arcs.
namespace Glyph {

// An sRGB colour, each channel 0–1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// Red, green and blue from the three low bytes of hex, high byte red.
Color color(std::uint32_t hex, double alpha);

// #EEF0F6: notice titles, the notice sun's horizon.
const Color& moonlight();
// #B9B4E6: the notice moon.
const Color& lavender();

// A circular arc: from start, sweeping sweep radians (negative runs counter-clockwise on screen).
struct Arc {
    Point centre;
    double radius = 0;
    double start = 0;
    double sweep = 0;
};
// The point at angle on arc's circle.
Point pointAt(const Arc& arc, double angle);
// The arc's first and last points.
Point arcStart(const Arc& arc);
Point arcEnd(const Arc& arc);

struct Segment {
    Point from;
    Point to;
};

// Status glyph constants.
inline constexpr Size size{20, 14};
inline constexpr Rect bar{1, 0, 18, 3};
inline constexpr Point sunCentre{10, 4};
inline constexpr double sunRadius = 5;
inline constexpr double rayWidth = 2;
inline constexpr double rayInner = 7;
inline constexpr double rayOuter = 9;
inline constexpr std::array<double, 3> rayAngles{42, 90, 138}; // degrees
inline constexpr Point moonCentre{10, 7};
inline constexpr double moonRadius = 7;
inline constexpr Point biteCentre{12.79, 4.66};
inline constexpr double biteRadius = 5.6;
// Stroke outlines use round caps and joins with this miter limit.
inline constexpr double miterLimit = 10;

// The three ray segments around centre, from inner to outer, at rayAngles.
std::array<Segment, 3> rays(Point centre, double inner, double outer);

// The lower half of a disc: angle 0 through pi, closed by its diameter.
Arc halfDisc(Point centre, double radius);

// The moon's crescent: the outer arc the long way round the moon, then back along the bite.
struct Crescent {
    double alpha = 0; // half the angle the bite takes out of the moon, seen from moonCentre
    double beta = 0;  // half the bite arc's angle, seen from biteCentre
    Arc outer;
    Arc inner;
};
const Crescent& crescent();

// The notice sun art, in its own units before scaling to the image width.
namespace SunArt {
inline constexpr double width = 69.92;
inline constexpr double height = 46.19;
inline constexpr Point origin{15.04, 1}; // the art's top-left corner; the image starts here
inline constexpr Rect horizon{15.04, 1, 69.92, 8.28};
inline constexpr double horizonRadius = 4.14;
inline constexpr Point centre{50, 12.5};
inline constexpr double discRadius = 20.24;
inline constexpr double discGradientRadius = 21;
inline constexpr double rayInner = 25.59;
inline constexpr double rayOuter = 32.59;
inline constexpr double rayWidth = 4.2;
inline constexpr double rayGradientRadius = 34;

struct Stop {
    double at;
    Color color;
};
// Radial gradient stops, opaque; both gradients pad beyond their ends.
const std::array<Stop, 4>& discStops();
const std::array<Stop, 2>& rayStops();

// The image height for an art width wide.
double heightFor(double width);
} // namespace SunArt

// The notice moon art draws the status crescent's 14 x 14 box, x 3 to 17, over the whole image.
namespace MoonArt {
inline constexpr double box = 14;
inline constexpr Point origin{3, 0};
} // namespace MoonArt

} // namespace Glyph

} // namespace owl
