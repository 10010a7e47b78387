/*
 * Checks that the Qt menu, tray icon and fallback window show what the toolkit-free menu model
 * says. A fake host supplies state and choices, MenuBar turns them into the model and pushes it
 * into the status item, and expectMirrors then walks model and QMenu together. Choosing a Qt
 * action travels the other way, ending as a line in the fake's call list. Changes to the fake
 * reach the menu only after a refresh or when the menu is about to show, so tests alter the host
 * first and refresh second. The closing tests cover the item used with no display and the drawing
 * of the icons.
 */
#include "qt/QtStatusItem.h"
#include "linux/HeadlessDesktop.h"
#include "linux/HeadlessStatusItem.h"
#include "qt/StatusImage.h"
#include "ui/Copy.h"
#include "ui/MenuBar.h"

#include "tests/support/FakeAboutPanel.h"
#include "tests/support/FakeLoginSwitch.h"
#include "tests/support/FakeMenuHost.h"
#include "tests/support/FakePasteboard.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TempDir.h"
#include "tests/ui/QtTestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <memory>

namespace owl {
namespace {

// A fixed instant in seconds. Timers and holds are set relative to it and the fake host reports it
// as the current time, so remaining times come out exact.
constexpr double now = 1'750'000'000.0;

// Translates a model key into the sequence Qt should hold; an item without a key expects an empty
// sequence. With command, control and option set, the key "l" becomes Ctrl+Meta+Alt+L.
QKeySequence expectedKeys(const KeyEquivalent& key) {
    if (key.key.empty()) {
        return {};
    }
    // Ctrl stands for the command key, Meta for control.
    const int modifiers = (key.command ? int(Qt::CTRL) : 0) | (key.control ? int(Qt::META) : 0) |
                          (key.option ? int(Qt::ALT) : 0);
    // Qt numbers its letter keys consecutively, so 'q' - 'a' = 16 lands on Key_Q. This holds only
    // for the lowercase letters a to z.
    return QKeySequence(modifiers | (Qt::Key_A + (key.key[0] - 'a')));
}

// Walks the model and the Qt menu side by side; every difference fails with the item's title.
void expectMirrors(const Menu& model, const QMenu& menu) {
    const QList<QAction*> actions = menu.actions();
    // Fatal, because the loop indexes both lists with the same i. It leaves only the current call,
    // so a mismatch inside a submenu still lets the outer menu be compared.
    ASSERT_EQ(std::size_t(actions.size()), model.items.size());
    for (std::size_t i = 0; i < model.items.size(); ++i) {
        const MenuItem& item = model.items[i];
        const QAction& action = *actions[qsizetype(i)];
        // Traces stack up through the recursion, so a failure in a submenu also names the items
        // above it.
        SCOPED_TRACE(item.separator ? "separator " + std::to_string(i) : item.title);
        EXPECT_EQ(action.isSeparator(), item.separator);
        EXPECT_EQ(action.isVisible(), !item.hidden);
        if (item.separator) {
            continue;
        }
        // The title, then the keys in the shortcut column, spelled as everywhere else in the app.
        const QStringList parts = action.text().replace("&&", "&").split('\t');
        EXPECT_EQ(parts.front().toStdString(), item.title);
        // A submenu item expects no key text even if the model gives it a key, while the shortcut
        // comparison below makes no such exception.
        EXPECT_EQ(parts.size() > 1 ? parts.back().toStdString() : std::string(),
                  item.key.key.empty() || item.submenu
                      ? std::string()
                      : Copy::keyText(item.key.control, item.key.option, item.key.command, item.key.key));
        EXPECT_EQ(action.isChecked(), item.on);
        EXPECT_EQ(action.isCheckable(), item.checkable);
        if (!item.hidden) { // Qt reports hidden actions as disabled
            EXPECT_EQ(action.isEnabled(), item.enabled);
        }
        EXPECT_EQ(action.shortcut(), expectedKeys(item.key));
        // Must be fatal: the recursion below dereferences both menus.
        ASSERT_EQ(action.menu() != nullptr, item.submenu != nullptr);
        if (item.submenu) {
            expectMirrors(*item.submenu, *action.menu());
        }
    }
}

// Depth-first search where the first match wins and an item is tested before its own submenu.
// Titles are compared with Qt's raw text, so a literal ampersand has to be passed doubled, as in
// "Held by build && test".
QAction* findAction(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions()) {
        if (action->text().section('\t', 0, 0) == title) {
            return action;
        }
        if (action->menu()) {
            if (QAction* found = findAction(*action->menu(), title)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Member order matters: commandPath is built from dir, and bar works on the fakes and the item
// declared above it. Being last, bar is destroyed first, while they still exist.
class QtStatusItemTest : public ::testing::Test {
protected:
    // The state is filled in before MenuBar is built, since tests look at the menu and icon
    // straight after construction without a refresh. Awake starts as false, which gives the moon
    // icon.
    QtStatusItemTest() {
        host.state.now = now;
        host.state.awake = false;
        host.state.hotkeyRegistered = true;
        host.choices.hasBattery = true;
        host.choices.hasLid = true;
        test::writeFile(commandPath, "#!/bin/sh\n");
        bar = std::make_unique<MenuBar>(MenuRoles{host, item, pasteboard, about, login},
                                        std::vector<std::string>{commandPath});
    }

    QMenu& menu() { return *item.menu(); }
    QAction& action(const QString& title) {
        QAction* found = findAction(menu(), title);
        EXPECT_NE(found, nullptr) << title.toStdString();
        return found ? *found : *menu().actions().front();
    }

    test::TempDir dir;
    std::string commandPath = dir / "owlstay";
    test::FakeMenuHost host;
    QtStatusItem item;
    test::FakePasteboard pasteboard;
    test::FakeAboutPanel about;
    test::FakeLoginSwitch login;
    std::unique_ptr<MenuBar> bar;
};

TEST_F(QtStatusItemTest, MenuMirrorsTheModelThroughAChangeOfState) {
    expectMirrors(bar->menu(), menu());
    EXPECT_EQ(action("Stay awake with the lid closed").shortcut(),
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_L));
    EXPECT_EQ(action("Quit").shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Qt would write the hot key "Meta+Ctrl+Alt+L"; the menu shows the app's one spelling.
    EXPECT_EQ(action("Stay awake with the lid closed").text().section('\t', 1), "Ctrl+Alt+Super+L");
    EXPECT_EQ(action("Quit").text().section('\t', 1), "Ctrl+Q");
    EXPECT_FALSE(action("Ctrl+Alt+Super+L isn’t available here").isVisible());

    // Awake on a two-hour timer, held by a session with an ampersand in its name, hot key lost, and
    // a machine that turned out to have neither battery nor lid.
    host.state.awake = true;
    // 7200 seconds after the host's current time, hence "(2h left)" in the tool tip below.
    host.state.awakeUntil = now + 2 * 3600;
    host.state.picked = PickedTimer{2, now + 2 * 3600};
    Hold hold;
    hold.id = hold.name = "build & test";
    hold.since = now;
    host.state.holds = {hold};
    host.state.hotkeyRegistered = false;
    host.choices.hasBattery = false;
    host.choices.hasLid = false;
    host.choices.heatGuard = true;
    // Both refreshes are needed: refreshChoices brings in the changed choices, refreshStatus the
    // changed state.
    bar->refreshChoices();
    bar->refreshStatus();

    expectMirrors(bar->menu(), menu());
    EXPECT_TRUE(action("2 hours").isChecked());
    EXPECT_FALSE(action("1 hour").isChecked());
    EXPECT_TRUE(action("Notebook runs too hot").isChecked());
    EXPECT_FALSE(action("Unplugged").isVisible());
    EXPECT_TRUE(action("Held by build && test").isVisible());
    EXPECT_TRUE(action("Let it sleep when the lid closes").shortcut().isEmpty());
    EXPECT_TRUE(action("Ctrl+Alt+Super+L isn’t available here").isVisible());
    EXPECT_EQ(item.symbol(), "sun");
    EXPECT_EQ(item.toolTip(), "Awake with the lid closed (2h left)");

    // Awake has three values; an empty one means unknown, which disables the timer submenu and
    // shows the question mark.
    host.state.awake.reset();
    bar->refreshStatus();
    expectMirrors(bar->menu(), menu());
    EXPECT_FALSE(action("Stay awake for").isEnabled());
    EXPECT_EQ(item.symbol(), "questionmark.circle");
    EXPECT_FALSE(item.trayIcon().icon().isNull());
}

// An open menu has the keyboard: the keys shown beside an item still choose it, and close the menu.
TEST_F(QtStatusItemTest, TheKeysShownBesideAnItemChooseItFromTheOpenMenu) {
    // popup() returns at once, where exec() would block the test in its own event loop.
    menu().popup(QPoint(40, 40));
    ASSERT_TRUE(test::processUntil([&] { return menu().isVisible(); }));
    host.calls.clear(); // the menu's preparation
    // Ctrl+W belongs to no item, so it must neither call the host nor close the menu.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier);
    QApplication::sendEvent(&menu(), &other);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(menu().isVisible());

    QKeyEvent quit(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
    QApplication::sendEvent(&menu(), &quit);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"quit"}));
    EXPECT_FALSE(menu().isVisible());
}

TEST_F(QtStatusItemTest, ChoosingAnItemCallsItsActionAndKeepsTheModelsMark) {
    // trigger() runs an action without opening the menu, so no preparation calls appear in the
    // list and it can be compared exactly.
    action("2 hours").trigger();
    action("Quit").trigger();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"stayAwake 2 menu", "quit"}));

    // The guard flips in the host; until the next refresh the item shows what the model says.
    host.calls.clear();
    QAction& heat = action("Notebook runs too hot");
    // Triggering a checkable QAction flips its own mark, so the item has to put the model's value
    // back. The mark stays off although the host's guard is already on.
    heat.trigger();
    EXPECT_TRUE(host.choices.heatGuard);
    EXPECT_EQ(host.calls.back(), "pollNow");
    EXPECT_FALSE(heat.isChecked());
    // The reference heat is used across this call, so a refresh must update the existing QAction
    // and not replace it.
    bar->refreshChoices();
    EXPECT_TRUE(heat.isChecked());

    action("Open at login").trigger();
    EXPECT_EQ(login.sets, std::vector<bool>{true});
}

TEST_F(QtStatusItemTest, OpeningTheMenuPreparesAndRefreshesItFirst) {
    host.state.awake = true;
    // Emitting the signal runs the opening handlers without showing a window. Nothing else has
    // refreshed the menu since awake changed, so the new title found below can only come from
    // them.
    Q_EMIT menu().aboutToShow();
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), "prepareMenu");
    EXPECT_NE(findAction(menu(), "Let it sleep when the lid closes"), nullptr);
    expectMirrors(bar->menu(), menu());
}

TEST_F(QtStatusItemTest, WithoutATrayTheIconReadsHiddenAndTheMenuStillWorks) {
    // The offscreen platform has no system tray, as some desktops have none.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_FALSE(item.iconFacts());
    EXPECT_FALSE(item.iconFrame());
    EXPECT_EQ(bar->iconVisibility(), IconVisibility::hidden);
    EXPECT_EQ(item.symbol(), "moon");
    EXPECT_EQ(item.toolTip(), "Sleeps when the lid closes");
    EXPECT_NE(bar->menuText().find("[icon moon: Sleeps when the lid closes]"), std::string::npos);
}

// No tray (the offscreen platform has none, like GNOME without its extension): starting the app again
// opens a small window whose button drops the very same menu.
TEST_F(QtStatusItemTest, WithoutATrayTheMenuOpensInAWindow) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        GTEST_SKIP() << "this display has a system tray";
    }
    item.setToolTip("Sleeps when the lid closes");
    ASSERT_TRUE(item.showMenuWindowWithoutTray());
    QWidget* window = item.menuWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Owlstay");
    // The button and the label are looked up by object name, so "menu" and "status" must stay as
    // they are in the window's code.
    auto* button = window->findChild<QPushButton*>("menu");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->menu(), item.menu());
    EXPECT_EQ(window->findChild<QLabel*>("status")->text(), "Sleeps when the lid closes");
    item.setToolTip("Awake with the lid closed");
    EXPECT_EQ(window->findChild<QLabel*>("status")->text(), "Awake with the lid closed")
        << "the open window follows the status";
    window->hide();
    ASSERT_TRUE(item.showMenuWindowWithoutTray());
    EXPECT_EQ(item.menuWindow(), window) << "the same window comes back";
    EXPECT_TRUE(window->isVisible());
}

TEST(HeadlessStatusItem, KeepsTheMenuAndReadsHidden) {
    // Recording has to start before the item and the menu bar exist, as the expected line is
    // logged while they are set up.
    test::LogRecorder log;
    test::TempDir dir;
    test::FakeMenuHost host;
    host.state.awake = true;
    HeadlessStatusItem item;
    HeadlessPasteboard pasteboard;
    HeadlessAboutPanel about;
    test::FakeLoginSwitch login;
    MenuBar bar(MenuRoles{host, item, pasteboard, about, login}, std::vector<std::string>{dir / "owlstay"});
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"tray: no display, so no icon; SIGUSR2 writes the menu to the log"});
    EXPECT_EQ(item.menu(), &bar.menu());
    EXPECT_EQ(item.symbol(), "sun");
    EXPECT_EQ(bar.iconVisibility(), IconVisibility::hidden);
    EXPECT_FALSE(bar.iconFrame());
    // The expected first line is exactly 40 characters long, counting the two leading spaces and
    // the newline.
    EXPECT_EQ(bar.menuText().substr(0, 40), "  [icon sun: Awake with the lid closed]\n");
}

// Counts pixels more than about half opaque, leaving out faint smoothed edges. QRect's bottom and
// right are inclusive, hence <=, and the area must lie inside the image.
int inkedPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 128;
        }
    }
    return count;
}

TEST(StatusImage, EachSymbolIsATintedMaskOfTheGlyphSize) {
    for (const char* symbol : {"sun", "moon", "questionmark.circle"}) {
        SCOPED_TRACE(symbol);
        // The glyph measures 20 by 14, so scale 2 gives 40 by 28 pixels.
        const QImage mask = statusMask(symbol, 2);
        ASSERT_EQ(mask.size(), QSize(40, 28));
        EXPECT_GT(inkedPixels(mask, mask.rect()), 40);
        const QIcon icon = statusIcon(symbol, QColor(255, 0, 0));
        ASSERT_FALSE(icon.isNull());
        EXPECT_TRUE(icon.isMask());
        const QImage tinted = icon.pixmap(QSize(20, 14), 1.0).toImage();
        int red = 0;
        for (int y = 0; y < tinted.height(); ++y) {
            for (int x = 0; x < tinted.width(); ++x) {
                const QRgb pixel = tinted.pixel(x, y);
                if (qAlpha(pixel) > 0) {
                    // Pure red tint leaves no green or blue, even in partly transparent edge
                    // pixels.
                    EXPECT_EQ(qGreen(pixel) + qBlue(pixel), 0) << x << "," << y;
                    ++red;
                }
            }
        }
        // Keeps a blank picture from passing, since the loop above checks nothing when no pixel is
        // drawn.
        EXPECT_GT(red, 20);
    }
    // The question mark: a ring with the mark inside it.
    const QImage question = statusMask("questionmark.circle", 2);
    // Columns 14 to 25 and rows 6 to 21, the middle of the 40 by 28 mask, hold the mark; the next
    // area, columns 7 to 9, catches the ring's left side.
    EXPECT_GT(inkedPixels(question, QRect(14, 6, 12, 16)), 10);
    EXPECT_GT(inkedPixels(question, QRect(7, 10, 3, 8)), 3);
    EXPECT_TRUE(statusMask("star", 1).isNull());
    EXPECT_TRUE(statusIcon("star", Qt::black).isNull());
}

TEST(StatusImage, OnAKnownPanelColourTheIconIsASquareOfThatColourWithTheGlyphOnIt) {
    const QColor panel(30, 30, 30);
    const QIcon icon = statusIcon("moon", Qt::white, false, panel);
    // A desktop may recolour a mask icon from its alpha alone, which would turn an opaque square
    // into a plain block.
    EXPECT_FALSE(icon.isMask());
    const QImage image = icon.pixmap(QSize(20, 20), 1.0).toImage();
    ASSERT_EQ(image.width(), image.height()) << "a square fills the tray's square icon window";
    EXPECT_EQ(QColor(image.pixel(0, 0)), panel);
    EXPECT_EQ(QColor(image.pixel(0, image.height() - 1)), panel);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255) << "no transparent pixel a tray could show black";
    // Ink is counted on the mask because in the opaque square each pixel would pass the alpha
    // test, glyph or not.
    EXPECT_GT(inkedPixels(statusMask("moon", 1), statusMask("moon", 1).rect()), 20);
}

TEST(StatusImage, EachPictureHasASymbolicIconInTheThemeWeInstall) {
    // Search paths and theme name are global to the process, so they stay set for tests that run
    // later.
    QIcon::setThemeSearchPaths({OWL_ICONS, "/usr/share/icons"}); // the index is the system's hicolor one
    QIcon::setThemeName("hicolor");
    for (const auto& [symbol, name] :
         {std::pair{"sun", "app.owlstay-awake-symbolic"}, std::pair{"moon", "app.owlstay-asleep-symbolic"},
          std::pair{"questionmark.circle", "app.owlstay-unknown-symbolic"}}) {
        EXPECT_EQ(themedStatusName(symbol), name);
        EXPECT_TRUE(QIcon::hasThemeIcon(name)) << name;
        const QIcon themed = QIcon::fromTheme(name);
        EXPECT_EQ(themed.name(), name) << "the name a StatusNotifierItem host is given";
        // A theme can know a name and still fail to draw it, so the picture itself is rendered
        // too.
        EXPECT_FALSE(themed.pixmap(22, 22).isNull()) << name;
    }
    EXPECT_TRUE(themedStatusName("star").isEmpty());
}

} // namespace
} // namespace owl
