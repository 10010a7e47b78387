/*
 * Computes the shapes and colours of a moon crescent and a sun glyph as plain numbers and draws
 * nothing itself. Arcs are a centre, a radius, a start angle and a signed sweep in radians, and
 * the arc helpers all resolve to points through one function. The fixed colours, gradient stops
 * and crescent are built on first use and then returned by reference.
 */
#include "ui/GlyphGeometry.h"

#include <cmath>
#include <numbers>

namespace owl::Glyph {

// Takes 0xRRGGBB and ignores higher bits; 0xFFD98A gives red 1.0, green 217/255 (about 0.85) and
// blue 138/255 (about 0.54).
Color color(std::uint32_t hex, double alpha) {
    return Color{((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, alpha};
}

const Color& moonlight() {
    static const Color made = color(0xEEF0F6, 1);
    return made;
}

const Color& lavender() {
    static const Color made = color(0xB9B4E6, 1);
    return made;
}

Point pointAt(const Arc& arc, double angle) {
    return {arc.centre.x + arc.radius * std::cos(angle), arc.centre.y + arc.radius * std::sin(angle)};
}

Point arcStart(const Arc& arc) {
    return pointAt(arc, arc.start);
}

// A negative sweep ends at a smaller angle than the start, as the crescent's inner arc does.
Point arcEnd(const Arc& arc) {
    return pointAt(arc, arc.start + arc.sweep);
}

// The angles are in degrees, and there must be no more than three of them to fit the result.
std::array<Segment, 3> rays(Point centre, double inner, double outer) {
    std::array<Segment, 3> out;
    for (std::size_t i = 0; i < rayAngles.size(); ++i) {
        const double a = rayAngles[i] * std::numbers::pi / 180;
        const double dx = std::cos(a);
        const double dy = std::sin(a);
        out[i] = {{centre.x + inner * dx, centre.y + inner * dy},
                  {centre.x + outer * dx, centre.y + outer * dy}};
    }
    return out;
}

// Runs from the centre's +x side through +y to its -x side; the straight edge is not part of the
// arc.
Arc halfDisc(Point centre, double radius) {
    return Arc{centre, radius, 0, std::numbers::pi};
}

// The two circles must cross at two points, otherwise the acos calls or the division by length
// break down.
const Crescent& crescent() {
    static const Crescent made = [] {
        const double dx = biteCentre.x - moonCentre.x;
        const double dy = biteCentre.y - moonCentre.y;
        const double length = std::hypot(dx, dy);
        const double theta = std::atan2(dy, dx);
        const double big = moonRadius;
        const double small = biteRadius;
        // Distance from the moon's centre to the chord through the two crossing points.
        const double b = (length * length + big * big - small * small) / (2 * length);
        Crescent c;
        c.alpha = std::acos(b / big);
        c.beta = std::acos((length - b) / small);
        const double pi = std::numbers::pi;
        // The long way round the moon, from the crossing at theta + alpha to the one at theta -
        // alpha.
        c.outer = Arc{moonCentre, big, theta + c.alpha, 2 * pi - 2 * c.alpha};
        // Starts where the outer arc ends and sweeps backwards to where it began, so the two arcs
        // form one closed outline.
        c.inner = Arc{biteCentre, small, theta + pi + c.beta, -2 * c.beta};
        return c;
    }();
    return made;
}

namespace SunArt {

const std::array<Stop, 4>& discStops() {
    static const std::array<Stop, 4> stops{Stop{0, color(0xFFF6DF, 1)}, Stop{0.38, color(0xFFD98A, 1)},
                                           Stop{0.78, color(0xF8AE36, 1)}, Stop{1, color(0xEE9216, 1)}};
    return stops;
}

const std::array<Stop, 2>& rayStops() {
    static const std::array<Stop, 2> stops{Stop{0.72, color(0xFFD58A, 1)}, Stop{1, color(0xF5A524, 1)}};
    return stops;
}

double heightFor(double width) {
    // The parameter hides the art's own width, hence the qualified name; twice that width gives
    // twice the height.
    return width * height / SunArt::width;
}

} // namespace SunArt

} // namespace owl::Glyph
