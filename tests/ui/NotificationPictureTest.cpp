// The notice's art as a desktop notification's picture: square, centred, with a free margin.
#include "qt/NotificationPicture.h"
#include "qt/GlyphPainter.h"

#include <QColor>

#include <gtest/gtest.h>

namespace owl {
namespace {

// The box of the pixels that are not transparent.
QRect inked(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only alpha above 8 of 255 counts, so a faint antialiased fringe does not widen the
            // box. Uniting with a null rectangle gives the pixel itself, and a wholly transparent
            // image returns a null box, which the test's isEmpty check catches.
            if (qAlpha(image.pixel(x, y)) > 8) {
                box = box.united(QRect(x, y, 1, 1));
            }
        }
    }
    return box;
}

TEST(NotificationPicture, TheArtSitsCentredInASquareWithAMarginAllRound) {
    const struct {
        const char* what;
        QImage art;
    } cases[] = {
        {"the sun, wider than tall", GlyphPainter::sunArt(Glyph::moonlight(), 64, 1)},
        {"the moon, square", GlyphPainter::moonArt(Glyph::lavender(), 64, 1)},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.art.isNull()) << c.what;
        const QImage picture = notificationPicture(c.art, 64);
        EXPECT_EQ(picture.size(), QSize(64, 64)) << c.what;
        const QRect box = inked(picture);
        ASSERT_FALSE(box.isEmpty()) << c.what;
        EXPECT_GE(box.left(), 8) << c.what;
        EXPECT_GE(box.top(), 8) << c.what;
        // QRect::right() is the last inked column, not one past it, so a value of 56 still leaves
        // columns 57 to 63 clear.
        EXPECT_LE(box.right(), 64 - 8) << c.what;
        EXPECT_LE(box.bottom(), 64 - 8) << c.what;
        // Columns run from 0 to 63, so a centred box has edges that add up to 63, such as 8 and
        // 55. A difference of 2 lets the centre be off by one pixel, which covers rounding when
        // the art has an odd size.
        EXPECT_LE(std::abs((box.left() + box.right()) - 63), 2) << c.what << ": centred across";
        EXPECT_LE(std::abs((box.top() + box.bottom()) - 63), 2) << c.what << ": centred down";
    }
    EXPECT_EQ(notificationPicture(QImage(), 64).size(), QSize(64, 64)) << "no art, an empty square";
}

} // namespace
} // namespace owl
