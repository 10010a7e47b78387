#include "ui/GlyphGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace owl {
namespace {

using Glyph::Arc;

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(Glyph, ColorSplitsTheHexBytes) {
    const auto tint = Glyph::color(0x0E1430, 0.85);
    EXPECT_DOUBLE_EQ(tint.red, 14 / 255.0);
    EXPECT_DOUBLE_EQ(tint.green, 20 / 255.0);
    EXPECT_DOUBLE_EQ(tint.blue, 48 / 255.0);
    EXPECT_DOUBLE_EQ(tint.alpha, 0.85);
    EXPECT_EQ(Glyph::moonlight(), Glyph::color(0xEEF0F6, 1));
    EXPECT_EQ(Glyph::lavender(), Glyph::color(0xB9B4E6, 1));
}

TEST(Glyph, StatusSunFillsTheWholeHeight) {
    EXPECT_EQ(Glyph::bar.top(), 0);
    EXPECT_EQ(Glyph::bar.bottom(), 3);
    const auto rays = Glyph::rays(Glyph::sunCentre, Glyph::rayInner, Glyph::rayOuter);
    double lowest = 0;
    for (const auto& ray : rays) {
        lowest = std::max(lowest, ray.to.y);
        EXPECT_NEAR(distance(ray.from, Glyph::sunCentre), 7, 1e-12);
        EXPECT_NEAR(distance(ray.to, Glyph::sunCentre), 9, 1e-12);
    }
    EXPECT_NEAR(rays[1].to.x, 10, 1e-12);
    EXPECT_NEAR(lowest + Glyph::rayWidth / 2, Glyph::size.height, 1e-12);
    // The side rays mirror each other about the vertical through the centre.
    EXPECT_NEAR(rays[0].to.x - 10, 10 - rays[2].to.x, 1e-12);
    EXPECT_NEAR(rays[0].to.y, rays[2].to.y, 1e-12);

    const Arc disc = Glyph::halfDisc(Glyph::sunCentre, Glyph::sunRadius);
    EXPECT_NEAR(Glyph::pointAt(disc, disc.start + disc.sweep / 2).y, 9, 1e-12); // the half below the centre
}

TEST(Glyph, CrescentClosesAndStaysInsideItsBox) {
    const auto& c = Glyph::crescent();
    EXPECT_NEAR(c.inner.start - c.beta, 2.443689830994736, 1e-12);
    EXPECT_NEAR(c.outer.sweep, 2 * std::numbers::pi - 2 * c.alpha, 1e-12);
    EXPECT_NEAR(c.inner.sweep, -2 * c.beta, 1e-12);
    // The two arcs meet where the circles cross.
    EXPECT_NEAR(distance(Glyph::arcEnd(c.outer), Glyph::arcStart(c.inner)), 0, 1e-9);
    EXPECT_NEAR(distance(Glyph::arcEnd(c.inner), Glyph::arcStart(c.outer)), 0, 1e-9);
    EXPECT_NEAR(distance(Glyph::arcStart(c.outer), Glyph::biteCentre), Glyph::biteRadius, 1e-9);

    for (int i = 0; i <= 100; ++i) {
        const double t = i / 100.0;
        const Point outer = Glyph::pointAt(c.outer, c.outer.start + t * c.outer.sweep);
        EXPECT_GE(outer.x, 3 - 1e-9);
        EXPECT_LE(outer.x, 17 + 1e-9);
        EXPECT_GE(outer.y, -1e-9);
        EXPECT_LE(outer.y, 14 + 1e-9);
        // The outer edge keeps clear of the bite, the inner edge runs inside the moon.
        EXPECT_GE(distance(outer, Glyph::biteCentre), Glyph::biteRadius - 1e-9);
        const Point inner = Glyph::pointAt(c.inner, c.inner.start + t * c.inner.sweep);
        EXPECT_LE(distance(inner, Glyph::moonCentre), Glyph::moonRadius + 1e-9);
    }
    // The hollow faces up and to the right: the outer arc's middle is the lower left.
    const Point middle = Glyph::pointAt(c.outer, c.outer.start + c.outer.sweep / 2);
    EXPECT_LT(middle.x, Glyph::moonCentre.x);
    EXPECT_GT(middle.y, Glyph::moonCentre.y);
}

TEST(Glyph, SunArtProportions) {
    EXPECT_NEAR(Glyph::SunArt::heightFor(36), 23.78, 0.005);
    // The lowest ray's round end touches the art's bottom edge.
    const auto rays = Glyph::rays(Glyph::SunArt::centre, Glyph::SunArt::rayInner, Glyph::SunArt::rayOuter);
    EXPECT_NEAR(rays[1].to.y + Glyph::SunArt::rayWidth / 2 - Glyph::SunArt::origin.y, Glyph::SunArt::height,
                1e-9);
    EXPECT_NEAR(Glyph::SunArt::horizon.midX(), Glyph::SunArt::centre.x, 1e-9);
}

} // namespace
} // namespace owl
