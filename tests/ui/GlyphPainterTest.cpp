/*
 * Draws the sun and moon glyphs into images and probes them, by single pixels for colour and gaps
 * and by whole rows or columns for extent. Status glyph positions are written in unscaled units
 * and multiplied by the scale, so the same probes hold at 1 and 2. The larger art is checked at
 * fixed pixels for one width, where limits stand in for exact gradient colours.
 */
#include "qt/GlyphPainter.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace owl {
namespace {

// Any alpha above zero counts, so even a faint antialiased edge is ink. That makes it strict when
// a row must be empty and lenient when it must be reached.
bool rowHasInk(const QImage& image, int y) {
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y).alpha() > 0) {
            return true;
        }
    }
    return false;
}

bool columnHasInk(const QImage& image, int x) {
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixelColor(x, y).alpha() > 0) {
            return true;
        }
    }
    return false;
}

TEST(GlyphPainter, StatusSunFillsTheWholeHeight) {
    for (double scale : {1.0, 2.0}) {
        const QImage sun = GlyphPainter::sun(scale);
        // The glyph is 20 by 14 units, so scale 2 gives 40 by 28 pixels.
        ASSERT_EQ(sun.size(), QSize(int(20 * scale), int(14 * scale)));
        EXPECT_TRUE(rowHasInk(sun, 0)) << scale;
        EXPECT_TRUE(rowHasInk(sun, sun.height() - 1)) << scale;
        // Solid black in the bar and in the half disc, clear beside the disc under the bar.
        EXPECT_EQ(sun.pixelColor(int(10 * scale), int(1.5 * scale)), QColor(Qt::black));
        EXPECT_EQ(sun.pixelColor(int(10 * scale), int(6 * scale)), QColor(Qt::black));
        EXPECT_EQ(sun.pixelColor(int(1 * scale), int(8 * scale)).alpha(), 0);
        // The lowest ray's round end: inked under the centre, clear to its side.
        EXPECT_GT(sun.pixelColor(int(10 * scale), int(12.5 * scale)).alpha(), 200);
        // The disc ends at y 9, so this pixel lies just below it. The limit of 40 instead of zero
        // leaves room for antialiasing.
        EXPECT_LT(sun.pixelColor(int(10 * scale), int(9.5 * scale)).alpha(), 40)
            << "gap between disc and ray";
    }
}

TEST(GlyphPainter, StatusMoonStaysInsideItsBoxWithTheBiteUpRight) {
    for (double scale : {1.0, 2.0}) {
        const QImage moon = GlyphPainter::moon(scale);
        // The moon's box runs from x 3 to 17: at scale 2, columns 0 to 5 and 34 to 39 must be
        // empty.
        for (int x = 0; x < int(3 * scale); ++x) {
            EXPECT_FALSE(columnHasInk(moon, x)) << x;
        }
        for (int x = int(17 * scale); x < moon.width(); ++x) {
            EXPECT_FALSE(columnHasInk(moon, x)) << x;
        }
        EXPECT_TRUE(columnHasInk(moon, int(3 * scale)));
        EXPECT_EQ(moon.pixelColor(int(5 * scale), int(10 * scale)), QColor(Qt::black))
            << "lower left is full";
        EXPECT_EQ(moon.pixelColor(int(13 * scale), int(4 * scale)).alpha(), 0) << "upper right is bitten";
        EXPECT_EQ(moon.pixelColor(int(10 * scale), int(7 * scale)).alpha(), 0)
            << "the bite reaches the middle";
    }
}

TEST(GlyphPainter, StatusIconIsATemplate) {
    const QIcon icon = GlyphPainter::statusIcon(true);
    // A mask icon lends only its shape, and the system picks the colour to suit the bar.
    EXPECT_TRUE(icon.isMask());
    EXPECT_FALSE(icon.isNull());
}

TEST(GlyphPainter, NothingIsDrawnWithoutAnActivePainter) {
    // A painter that was never begun on a device is inactive; each call has to report that by
    // returning false.
    QPainter idle;
    EXPECT_FALSE(GlyphPainter::paintSun(idle));
    EXPECT_FALSE(GlyphPainter::paintMoon(idle));
    EXPECT_FALSE(GlyphPainter::paintSunArt(idle, Glyph::moonlight(), 36));
    EXPECT_FALSE(GlyphPainter::paintMoonArt(idle, Glyph::lavender(), 26));
}

TEST(GlyphPainter, SunArtHasItsHorizonAndGradients) {
    const QImage art = GlyphPainter::sunArt(Glyph::moonlight(), 69.92, 1);
    // Sizes round up to whole pixels: 69.92 becomes 70, and the height of about 46.2 becomes 47.
    ASSERT_EQ(art.size(), QSize(70, 47));
    EXPECT_EQ(art.pixelColor(35, 4), QColor(0xEE, 0xF0, 0xF6)) << "horizon in the given colour";
    // The disc's centre is the gradient's palest stop, its rim the deepest.
    const QColor core = art.pixelColor(35, 13);
    // Antialiasing and interpolation shift gradient colours slightly, so most of these checks are
    // limits and not exact values.
    EXPECT_EQ(core.red(), 255);
    EXPECT_GT(core.green(), 0xE8);
    const QColor rim = art.pixelColor(35, 30);
    EXPECT_GT(rim.red(), 0xE0);
    EXPECT_LT(rim.green(), 0xB0);
    EXPECT_EQ(art.pixelColor(35, 33).alpha(), 0) << "between the disc and the ray";
    const QColor ray = art.pixelColor(35, 42);
    EXPECT_EQ(ray.alpha(), 255);
    EXPECT_GT(ray.red(), 0xF0);
    EXPECT_EQ(art.pixelColor(2, 40).alpha(), 0) << "clear beside the rays";

    // At scale 2 a width of 36 gives 72 pixels, and the height of about 23.78 doubles to 47.56 and
    // rounds up to 48.
    EXPECT_EQ(GlyphPainter::sunArt(Glyph::moonlight(), 36, 2).size(), QSize(72, 48));
}

TEST(GlyphPainter, MoonArtFillsItsSquare) {
    const QImage art = GlyphPainter::moonArt(Glyph::lavender(), 26, 1);
    ASSERT_EQ(art.size(), QSize(26, 26));
    // Columns and rows 0 and 25 are the outermost of 26, so the moon touches all four sides.
    EXPECT_TRUE(columnHasInk(art, 0));
    EXPECT_TRUE(columnHasInk(art, 25));
    EXPECT_TRUE(rowHasInk(art, 0));
    EXPECT_TRUE(rowHasInk(art, 25));
    EXPECT_EQ(art.pixelColor(5, 18), QColor(0xB9, 0xB4, 0xE6));
}

} // namespace
} // namespace owl
