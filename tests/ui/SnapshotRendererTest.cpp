/*
 * Runs the snapshot renderer into temporary folders and judges it by its return code and the PNG
 * files it leaves. The first test reads images back from disk, checking that the named ones
 * decode, then sampling sizes and pixel colours. The second puts a file where the folder should go
 * and expects a nonzero result.
 */
#include "qt/SnapshotRenderer.h"

#include "tests/support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

namespace owl {
namespace {

TEST(SnapshotRenderer, WritesTheGlyphsAndEveryNotice) {
    test::TempDir root;
    // Neither level of this path is created here, so the renderer has to make both.
    const std::string folder = root / "shots/nested";
    // Stops the test on failure; otherwise each name below would add its own error and bury the
    // cause.
    ASSERT_EQ(renderSnapshots(folder), 0);
    for (const char* name : {"glyph-sun-1x-light",
                             "glyph-moon-2x-dark",
                             "glyphs",
                             "art-sun",
                             "notice-switched-on",
                             "notice-refused-offline",
                             "notice-welcome-back-asleep",
                             "notice-update-waiting",
                             "screen-notice-anchored",
                             "screen-notice-centred",
                             "menu-awake",
                             "menu-asleep",
                             "setup-finish",
                             "setup-finish-read-only",
                             "setup-update-command",
                             "setup-install-command",
                             "setup-finish-own",
                             "setup-no-prompt",
                             "setup-done",
                             "setup-done-command",
                             "alert-move",
                             "alert-uninstall",
                             "alert-setup-failed"}) {
        // QImage is null for a missing file and for one it can't decode, so this catches both.
        EXPECT_FALSE(QImage(QString::fromStdString(folder + "/" + name + ".png")).isNull()) << name;
    }
    EXPECT_EQ(QImage(QString::fromStdString(folder + "/glyph-sun-2x-dark.png")).size(), QSize(52, 48));
    EXPECT_EQ(QImage(QString::fromStdString(folder + "/notice-long-message-cut.png")).width(), 1280);
    const QImage setup(QString::fromStdString(folder + "/setup-finish.png"));
    EXPECT_EQ(setup.width(), 920) << "460 points at 2x";
    // A Linux frame: plain bar on the left, where macOS puts its three lights; the close button
    // at the right.
    EXPECT_EQ(setup.pixelColor(28, 28), QColor(0xE8, 0xE8, 0xEC));
    // At 2x this pixel is point (446, 20): 14 points in from the right edge of the 460-point
    // window.
    EXPECT_EQ(setup.pixelColor(920 - 28, 28 + 12), QColor(0xD6, 0xD6, 0xDA));
}

TEST(SnapshotRenderer, AFileInTheWayFails) {
    test::TempDir root;
    test::writeFile(root / "taken", "x");
    EXPECT_NE(renderSnapshots(root / "taken"), 0);
}

} // namespace
} // namespace owl
