/*
 * Checks the arithmetic that decides where a notice goes, how large it is and where its parts sit.
 * The choice of a screen comes first, then the body's width and line count from the measured
 * texts, then a frame that is either free near the top or anchored to an icon with a pointer.
 * Everything is a plain function of its arguments, so the tests compare exact numbers in
 * coordinates where y grows downwards.
 */
#include "ui/HudLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace owl {
namespace {

using namespace HudLayout;

// A laptop panel with a menu bar, and a taller display to its right, raised a little.
const std::vector<Screen> twoScreens{
    Screen{Rect{0, 0, 1440, 900}, Rect{0, 24, 1440, 876}},
    Screen{Rect{1440, -100, 1920, 1080}, Rect{1440, -76, 1920, 1056}},
};

// The order of preference is the anchor, the mouse, the main screen, then the first in the list.
// Only a choice made by the anchor is marked as anchored, since the others give the pointer
// nothing to point at.
TEST(HudLayout, ChoosesTheScreen) {
    struct Case {
        const char* what;
        std::optional<std::size_t> main;
        std::optional<Point> mouse;
        std::optional<Rect> anchor;
        std::optional<std::size_t> index;
        bool anchored;
    };
    // The anchor at x 1430 ends at 1454, so it covers 10 points of the first screen and 14 of the
    // second. List order decides, not the larger share.
    const Case cases[] = {
        {"anchor on the second screen", 0, Point{10, 10}, Rect{3000, -100, 24, 24}, 1, true},
        {"anchor across both: the first in order", 1, std::nullopt, Rect{1430, 0, 24, 24}, 0, true},
        {"anchor nowhere falls back to the mouse", 0, Point{2000, 500}, Rect{-500, -500, 24, 24}, 1, false},
        {"anchor touching an edge only does not count", 1, std::nullopt, Rect{1440, 1000, 24, 24}, 1, false},
        {"mouse on the second display", 0, Point{1500, 0}, std::nullopt, 1, false},
        {"mouse on the far edge belongs to the next screen", 0, Point{1440, 10}, std::nullopt, 1, false},
        {"mouse off every screen: the main one", 1, Point{-5, -5}, std::nullopt, 1, false},
        {"no mouse, no main: the first", std::nullopt, std::nullopt, std::nullopt, 0, false},
        {"a main index past the list: the first", 7, std::nullopt, std::nullopt, 0, false},
    };
    for (const auto& c : cases) {
        const auto choice = chooseScreen(twoScreens, c.main, c.mouse, c.anchor);
        ASSERT_TRUE(choice.has_value()) << c.what;
        EXPECT_EQ(choice->index, c.index) << c.what;
        EXPECT_EQ(choice->anchored, c.anchored) << c.what;
    }
    // With no screens there is nothing to fall back to, whatever the other arguments say.
    EXPECT_FALSE(chooseScreen({}, 0, Point{1, 1}, Rect{0, 0, 10, 10}).has_value());
}

// The wider text is rounded up and 84 is added for the space beside it: 100.2 becomes 101, then
// 185. Text of 556 just reaches the maximum of 640. NaN and negative widths count as no text,
// which leaves the bare 84.
TEST(HudLayout, BodyWidthFitsTheWiderTextUpToTheMaximum) {
    EXPECT_EQ(bodyWidth(100, 80.2), 184);
    EXPECT_EQ(bodyWidth(80, 100.2), 185); // rounded up before the margins
    EXPECT_EQ(bodyWidth(556, 0), 640);
    EXPECT_EQ(bodyWidth(2000, 5000), 640);
    EXPECT_EQ(bodyWidth(std::numeric_limits<double>::infinity(), 0), 640);
    EXPECT_EQ(bodyWidth(std::numeric_limits<double>::quiet_NaN(), -3), 84);
}

TEST(HudLayout, FreeNoticeIsCentredSeventyBelowTheTop) {
    const auto placed = placeFree(twoScreens[1], 300);
    // The 70 is measured from the top of the full frame, -100, not from the visible top at -76,
    // which gives -30.
    EXPECT_EQ(placed.frame, (Rect{1440 + 960 - 150, -100 + 70, 300, 64}));
    EXPECT_FALSE(placed.pointer.has_value());
    // Centred on the visible part: a side panel shifts it.
    const Screen docked{Rect{0, 0, 1000, 800}, Rect{100, 24, 900, 776}};
    // The visible part runs from 100 to 1000, so its middle is 550 and not the screen's 500.
    EXPECT_EQ(placeFree(docked, 200).frame.x, 550 - 100);
}

TEST(HudLayout, AnchoredNoticeHangsUnderTheIconInsideTheScreen) {
    struct Case {
        const char* what;
        Rect anchor;
        double width;
        double x;
        double pointer;
    };
    const Screen& screen = twoScreens[0];
    // The notice is centred on the icon, then kept 8 from the screen's sides, and the pointer is
    // the icon's middle measured from the notice's left edge. For the icon at 1410 the middle is
    // 1425 and the notice stops at 1132; the pointer would be 293 but is held at 300 - 27 = 273.
    // When the notice is too wide for both margins the right one wins, so x becomes -68.
    const Case cases[] = {
        {"centred under an icon in the middle", Rect{700, 0, 40, 24}, 300, 570, 150},
        {"icon at the right edge: 8 inside, pointer 27 from the end", Rect{1410, 0, 30, 24}, 300, 1132, 273},
        {"icon near the right edge: pointer follows it", Rect{1380, 0, 24, 24}, 300, 1132, 260},
        {"icon at the left edge: 8 inside, pointer 27 from the start", Rect{0, 0, 20, 24}, 300, 8, 27},
        {"wider than the screen keeps the right margin", Rect{700, 0, 40, 24}, 1500, 1440 - 8 - 1500, 788},
    };
    for (const auto& c : cases) {
        const auto placed = placeAnchored(screen, c.width, c.anchor);
        // The height of 73 is the 64 of the body plus 9 for the pointer, and the frame starts 2
        // under the icon.
        EXPECT_EQ(placed.frame, (Rect{c.x, c.anchor.bottom() + 2, c.width, 73})) << c.what;
        ASSERT_TRUE(placed.pointer.has_value()) << c.what;
        EXPECT_EQ(*placed.pointer, c.pointer) << c.what;
    }
}

// Any panel, any edge: the whole notice lands inside the visible frame, and an icon in a bottom
// panel gets a notice standing above it with the pointer underneath.
TEST(HudLayout, AnchoredNoticeStaysInsideTheVisibleFrameOnEveryPanelEdge) {
    struct Case {
        const char* what;
        Screen screen;
        Rect anchor;
        bool below; // the pointer under the body
        double y;
    };
    const Screen bottomPanel{Rect{0, 0, 1280, 800}, Rect{0, 0, 1280, 770}};
    const Screen topPanel{Rect{0, 0, 1280, 800}, Rect{0, 30, 1280, 770}};
    const Screen leftPanel{Rect{0, 0, 1280, 800}, Rect{48, 0, 1232, 800}};
    // The position next to the icon is worked out first and then pushed into the visible frame. In
    // the bottom panel, 774 - 2 - 73 gives 699, but the visible part ends at 770, so y becomes
    // 697. In the top panel, 3 + 24 + 2 gives 29, which moves to 30.
    const Case cases[] = {
        {"bottom panel: above the icon, pointer down", bottomPanel, Rect{1240, 774, 24, 24}, true, 697},
        {"bottom panel on a raised screen", Screen{Rect{0, -800, 1280, 800}, Rect{0, -800, 1280, 770}},
         Rect{1240, -26, 24, 24}, true, -103},
        {"top panel: under the icon, clear of the panel", topPanel, Rect{1240, 3, 24, 24}, false, 30},
        {"left panel, icon near the bottom: above it", leftPanel, Rect{12, 760, 24, 24}, true, 685},
        {"left panel, icon near the top: under it", leftPanel, Rect{12, 10, 24, 24}, false, 36},
        {"icon below the screen's foot: the foot of the visible frame", bottomPanel, Rect{600, 820, 24, 24},
         true, 697},
    };
    for (const auto& c : cases) {
        const auto placed = placeAnchored(c.screen, 300, c.anchor);
        EXPECT_EQ(placed.pointerBelow, c.below) << c.what;
        EXPECT_EQ(placed.frame.y, c.y) << c.what;
        EXPECT_EQ(placed.frame.height, 73) << c.what;
        const Rect& visible = c.screen.visibleFrame;
        // The margin applies to the sides only. At the top and bottom the notice may lie flush
        // with the visible frame, as 697 + 73 = 770 does.
        EXPECT_GE(placed.frame.left(), visible.left() + edgeMargin) << c.what;
        EXPECT_LE(placed.frame.right(), visible.right() - edgeMargin) << c.what;
        EXPECT_GE(placed.frame.top(), visible.top()) << c.what;
        EXPECT_LE(placed.frame.bottom(), visible.bottom()) << c.what;
    }
    // A free notice on a short screen still fits.
    const Screen tiny{Rect{0, 0, 400, 100}, Rect{0, 0, 400, 100}};
    // 70 + 64 would end at 134 on a screen 100 high, so the notice moves up to 100 - 64.
    EXPECT_EQ(placeFree(tiny, 200).frame.y, 36);
}

TEST(HudLayout, BodyPartsAndPointer) {
    EXPECT_EQ(titleFrame(300), (Rect{66, 10, 216, 22}));
    EXPECT_EQ(messageFrame(300), (Rect{66, 34, 216, 18}));
    EXPECT_EQ(bodyTop(true), 9);
    EXPECT_EQ(bodyTop(false), 0);
    const auto triangle = pointerTriangle(100);
    EXPECT_EQ(triangle[0], (Point{90, 9.5})); // overlaps the body by half a point
    EXPECT_EQ(triangle[1], (Point{100, 0}));
    EXPECT_EQ(triangle[2], (Point{110, 9.5}));
    EXPECT_EQ(bodyTop(true, true), 0);
    const auto below = pointerTriangleBelow(100);
    // The body is 64 high here, so the base at 63.5 overlaps it by half a point and the tip ends
    // at 64 + 9.
    EXPECT_EQ(below[0], (Point{90, 63.5}));
    EXPECT_EQ(below[1], (Point{100, 73}));
    EXPECT_EQ(below[2], (Point{110, 63.5}));
}

// A message longer than the widest body wraps onto more lines, up to three, and the body grows with
// them: its placement, its message frame and a pointer under it.
TEST(HudLayout, ALongMessageTakesMoreLinesAndATallerBody) {
    const double room = maximumWidth - textLeft - textRight; // 556
    // Two lines are taken to hold 1.8 times the room, not twice: 1000.8 still fits in two, 1006.36
    // needs three. A width that is not finite counts as one line.
    const struct {
        double fit;
        int lines;
    } cases[] = {{0, 1},
                 {room, 1},
                 {room + 1, 2},
                 {room * 1.8, 2},
                 {room * 1.81, 3},
                 {room * 9, 3},
                 {std::numeric_limits<double>::infinity(), 1},
                 {std::nan(""), 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(messageLines(c.fit), c.lines) << c.fit;
    }
    // Each line after the first adds 16, so the heights run 64, 80, 96, and the message frame
    // grows from 18 to 34 in the same step.
    EXPECT_EQ(bodyHeightFor(1), 64);
    EXPECT_EQ(bodyHeightFor(3), 96);
    EXPECT_EQ(bodyHeightFor(7), 96) << "never more than three lines";
    EXPECT_EQ(messageFrame(300, 2), (Rect{66, 34, 216, 34}));
    const Screen screen{Rect{0, 0, 1440, 900}, Rect{0, 24, 1440, 876}};
    EXPECT_EQ(placeFree(screen, 640, 2).frame.height, 80);
    // Under the icon the notice would start at 902, past the visible bottom at 900, so it goes
    // above. All three lines count in the 105 that must fit there.
    const auto above = placeAnchored(screen, 640, Rect{1400, 876, 24, 24}, 3);
    EXPECT_EQ(above.frame.height, 96 + 9);
    EXPECT_EQ(above.frame.bottom(), 876 - tipGap) << "standing on the bottom panel, pointer included";
    EXPECT_EQ(pointerTriangleBelow(100, 3)[1], (Point{100, 105}));
}

} // namespace
} // namespace owl
