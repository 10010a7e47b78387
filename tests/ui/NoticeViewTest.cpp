/*
 * Paints notice windows into images and checks single pixels, then the window shape and flags, the
 * fading panels and a full pop-up through the HUD. Pixel positions are window coordinates: the
 * body is 64 high, and a pointer adds 9 rows above or below it, which shifts where body and
 * corners are expected. The fade tests need a running event loop, so they wait with processUntil
 * instead of checking straight after the call.
 */
#include "qt/NoticeView.h"
#include "qt/QtLoop.h"
#include "qt/QtNoticePanel.h"
#include "qt/QtScreens.h"
#include "tests/support/FakeSounds.h"
#include "tests/support/LogRecorder.h"
#include "tests/ui/QtTestEnvironment.h"
#include "ui/Copy.h"
#include "ui/Hud.h"
#include "ui/HudLayout.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>

#include <gtest/gtest.h>

namespace owl {
namespace {

// Grabbing paints the widget without showing it. ARGB32 is not premultiplied, so a translucent
// pixel reads as its own tint. The false leaves the window without a mask, so the corners tested
// are the painted ones.
QImage render(const Notice& notice) {
    NoticeWindow window(notice, false);
    return window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The body's tint, #0E1430 at 0.85, over nothing.
void expectTint(const QColor& c) {
    // 0x0E, 0x14 and 0x30 are 14, 20 and 48, and 0.85 * 255 is 216.75, hence 217. The tolerance of
    // 1 absorbs rounding in the blend.
    EXPECT_NEAR(c.red(), 14, 1);
    EXPECT_NEAR(c.green(), 20, 1);
    EXPECT_NEAR(c.blue(), 48, 1);
    EXPECT_NEAR(c.alpha(), 217, 1);
}

TEST(NoticeView, BodyIsTheTintWithRoundedCornersAndTheMoon) {
    const Notice notice{"Not staying awake", "The Mac is too hot.", false, 300, std::nullopt};
    const QImage image = render(notice);
    ASSERT_EQ(image.size(), QSize(300, 64));
    expectTint(image.pixelColor(250, 60));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(299, 63).alpha(), 0);
    // The corner's arc is centred on (16, 16), and (2, 2) lies about 19.8 away from it, beyond the
    // radius of 16.
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0) << "inside the 16-point corner";
    // The lower left of the crescent, centred on (36, 32).
    EXPECT_EQ(image.pixelColor(28, 38), QColor(0xB9, 0xB4, 0xE6));
    // The faint white border lies on the edge, lighter than the tint.
    EXPECT_GT(image.pixelColor(150, 0).red(), 14 + 10);
}

TEST(NoticeView, AwakeShowsTheSunArt) {
    const QImage image = render(Notice{"Awake", "m", true, 200, std::nullopt, false});
    // The horizon bar of the 36-wide art centred on (36, 32), in moonlight.
    EXPECT_EQ(image.pixelColor(36, 22), QColor(0xEE, 0xF0, 0xF6));
    const QColor disc = image.pixelColor(36, 28);
    EXPECT_EQ(disc.red(), 255);
    EXPECT_GT(disc.green(), 0xC0);
}

TEST(NoticeView, AnchoredNoticeHasThePointerAbove) {
    const QImage image = render(Notice{"Owlstay lives here", "Click it.", false, 300, 273.0, false});
    // 64 rows of body plus 9 of pointer. The pointer is on top, so the body starts at row 9 and
    // the points at rows 6, 4 and 0 are in the pointer's strip.
    ASSERT_EQ(image.size(), QSize(300, 73));
    const QColor tip = image.pixelColor(273, 6);
    EXPECT_NEAR(tip.red(), 14, 1);
    EXPECT_NEAR(tip.alpha(), 242, 1);
    EXPECT_EQ(image.pixelColor(240, 4).alpha(), 0) << "beside the pointer";
    EXPECT_EQ(image.pixelColor(273, 0).alpha() > 0, true) << "tip at the top edge";
    expectTint(image.pixelColor(150, 60));
}

TEST(NoticeView, AnchoredAboveTheIconThePointerHangsBelow) {
    const QImage image = render(Notice{"Owlstay lives here", "Click it.", false, 300, 40.0, true});
    ASSERT_EQ(image.size(), QSize(300, 73));
    // Here the body keeps rows 0 to 63 and the pointer takes 64 to 72, so row 71 is close to its
    // tip.
    EXPECT_GT(image.pixelColor(40, 71).alpha(), 0) << "tip at the bottom edge";
    EXPECT_EQ(image.pixelColor(80, 70).alpha(), 0) << "beside the pointer";
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0) << "inside the rounded corner";
    expectTint(image.pixelColor(150, 10));
}

// Without a compositor the shape is what keeps the corners from showing black: it must hold the body
// and the pointer, and leave the corners and the sides of the pointer out.
TEST(NoticeView, ShapeCutsTheCornersAndKeepsThePointer) {
    // Each point is paired with whether the shape must hold it. With the pointer above, the body's
    // corner moves down by 9, so (2, 11) is its (2, 2); with the pointer below, (2, 62) is the
    // lower left corner of a body that starts at 0.
    const std::pair<Notice, std::vector<std::pair<QPoint, bool>>> cases[] = {
        {Notice{"t", "m", true, 200, std::nullopt, false},
         {{{100, 32}, true}, {{1, 1}, false}, {{198, 62}, false}, {{8, 32}, true}}},
        {Notice{"t", "m", true, 300, 150.0, false},
         {{{150, 2}, true}, {{100, 2}, false}, {{2, 11}, false}, {{150, 40}, true}}},
        {Notice{"t", "m", true, 300, 150.0, true},
         {{{150, 70}, true}, {{100, 70}, false}, {{2, 62}, false}, {{150, 30}, true}}},
    };
    for (const auto& [notice, points] : cases) {
        const QRegion shape = noticeShape(notice);
        EXPECT_TRUE(QRect(QPoint(0, 0), noticeSize(notice)).contains(shape.boundingRect()));
        for (const auto& [point, inside] : points) {
            EXPECT_EQ(shape.contains(point), inside)
                << point.x() << "," << point.y() << " pointer " << notice.pointer.value_or(-1) << " below "
                << notice.pointerBelow;
        }
    }
    // The second argument decides whether the window takes the shape as its mask; without it the
    // mask stays empty.
    NoticeWindow shaped(Notice{"t", "m", true, 200, std::nullopt, false}, true);
    EXPECT_EQ(shaped.mask(), noticeShape(shaped.notice()));
    NoticeWindow plain(Notice{"t", "m", true, 200, std::nullopt, false}, false);
    EXPECT_TRUE(plain.mask().isEmpty());
}

TEST(NoticeView, WindowNeverTakesFocusOrTheMouse) {
    NoticeWindow window(Notice{"t", "m", true, 200, std::nullopt, false}, false);
    const auto flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST(QtNoticePanel, FadesInAndOutThenReports) {
    QtNoticePanel panel;
    const auto id =
        panel.open(Notice{"t", "m", true, 200, std::nullopt, false}, Rect{100, 70, 200, 64}, 0.15);
    NoticeWindow* window = panel.window(id);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), QPoint(100, 70));
    // The window is visible from the start, and its opacity reaches 1 only as the event loop runs
    // the fade.
    EXPECT_TRUE(test::processUntil([&] { return window->windowOpacity() == 1.0; }));

    bool done = false;
    panel.fadeOut(id, 0.4, [&] { done = true; });
    EXPECT_TRUE(test::processUntil([&] { return done; }));
    EXPECT_EQ(panel.window(id), nullptr);

    bool unknown = false;
    // Checked without running the event loop, so the callback has to be called inside fadeOut
    // itself.
    panel.fadeOut(id, 0.4, [&] { unknown = true; });
    EXPECT_TRUE(unknown) << "a gone panel reports at once";
}

TEST(QtNoticePanel, ClosingMidFadeNeverReports) {
    QtNoticePanel panel;
    const auto id = panel.open(Notice{"t", "m", false, 200, std::nullopt, false}, Rect{0, 0, 200, 64}, 0.15);
    bool done = false;
    panel.fadeOut(id, 0.1, [&] { done = true; });
    panel.close(id);
    EXPECT_EQ(panel.window(id), nullptr);
    // The condition stays false, so events are handled for the whole time limit and a late
    // callback would still get the chance to set done.
    test::processUntil([] { return false; }, 300);
    EXPECT_FALSE(done);
}

TEST(QtNoticePanel, TitleFontIsTheWiderOne) {
    QtNoticePanel panel;
    // The same words are measured in both fonts, so the font is the one difference.
    const double title = panel.fittingWidth("Awake with the lid closed", NoticePanel::Text::title);
    const double message = panel.fittingWidth("Awake with the lid closed", NoticePanel::Text::message);
    EXPECT_GT(title, message);
    EXPECT_GT(message, 0);
}

// The whole notice road on real widgets: the HUD places a panel on the offscreen screen, lets it
// fade and clears itself.
TEST(HudOnQt, ShowsCentredSeventyBelowTheTopAndGoesAway) {
    QtLoop loop;
    QtNoticePanel panels;
    QtScreens screens;
    test::FakeSounds sounds;
    test::LogRecorder log;
    HUD hud(loop, panels, screens, sounds);

    hud.show(Copy::onTitle, Copy::onMessage, true, true, 0.2);
    EXPECT_TRUE(hud.isShowing());
    EXPECT_TRUE(log.contains("pop-up: Awake with the lid closed"));
    EXPECT_EQ(sounds.played, std::vector<std::string>{"Pop"});

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The HUD was given no way here to name its window, so the visible notice is looked up among
    // the top-level widgets.
    QWidget* shown = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (dynamic_cast<NoticeWindow*>(widget) && widget->isVisible()) {
            shown = widget;
        }
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->y(), screen.top() + 70);
    // QRect::center() rounds down to whole pixels. A screen 800 wide from 0 gives 399, so 399.5 is
    // compared with the true middle of 400, and the tolerance of 1 covers the rest.
    EXPECT_NEAR(shown->x() + shown->width() / 2.0, screen.center().x() + 0.5, 1);
    EXPECT_LE(shown->width(), 640);

    // Passes only once the 0.2 duration and the fade are over and the HUD has cleared its own
    // state.
    EXPECT_TRUE(test::processUntil([&] { return !hud.isShowing(); }));
}

} // namespace
} // namespace owl
