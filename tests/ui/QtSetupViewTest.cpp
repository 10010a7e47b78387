/*
 * Drives the setup window through its real widgets. The fixture hooks up the callbacks and creates
 * the window, a test puts a card in it with setCard, and the checks read geometry, text and state
 * from the widgets, found by object name or through the view's accessors. Clicks and synthetic key
 * events come back as counts in the Recorder. Each setCard replaces the widgets of the card before
 * it, so buttons and boxes have to be fetched again afterwards.
 */
#include "qt/QtSetupView.h"
#include "install/SetupCards.h"
#include "tests/ui/QtTestEnvironment.h"
#include "ui/Copy.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>

namespace owl {
namespace {

// Counts instead of flags, so a callback that fires twice for one key press shows up as a wrong
// number.
struct Recorder {
    int defaults = 0;
    int secondaries = 0;
    int closes = 0;
};

class QtSetupViewTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies can use view.window()
    // without checking it for null.
    void SetUp() override {
        view.setEvents(
            {[this] { ++seen.defaults; }, [this] { ++seen.secondaries; }, [this] { ++seen.closes; }, {}});
        ASSERT_TRUE(view.create("Owlstay"));
    }
    // Searches the whole widget tree and gives null when nothing matches. Where several widgets
    // share a name it gives just one, which is why the two "text" labels are fetched with
    // findChildren.
    template <typename T = QWidget>
    T* child(const char* name) const {
        return view.window()->findChild<T*>(name);
    }
    // The geometry of a card widget in window coordinates.
    QRect placed(QWidget* widget) const {
        return QRect(widget->mapTo(view.window(), QPoint(0, 0)), widget->size());
    }
    // Sends a press without a release. Qt passes a key that the target ignores on to its parents,
    // so a key sent to a focused button can still reach the window. Delivery is synchronous, so
    // the counters can be read right after the call.
    void press(int key) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : view.window();
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    QtSetupView view;
    Recorder seen;
};

TEST_F(QtSetupViewTest, NewWindowIsFixedTitledAndClosableOnly) {
    QWidget* window = view.window();
    EXPECT_EQ(window->windowTitle(), "Owlstay");
    EXPECT_EQ(window->size(), QSize(460, 200));
    const auto flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // create() leaves the window hidden; the tests that need it on screen call bringToFront().
    EXPECT_FALSE(view.isVisible());
}

TEST_F(QtSetupViewTest, FinishCardKeepsTheLayoutMeasures) {
    view.setCard(setupCard(SetupMode::finish, {}));
    QWidget* window = view.window();
    // A layout normally waits for a posted event before it places its widgets. No event loop runs
    // here, so without this the positions below could be stale.
    window->layout()->activate();
    EXPECT_EQ(window->width(), 460);
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "no resizing";

    // The margins are 24 at the sides and 20 at the top. The title then starts at 20 + 64 + 14 =
    // 98, and the rows are 460 - 2 * 24 = 412 wide.
    EXPECT_EQ(placed(child("icon")), QRect(24, 20, 64, 64));
    QLabel* title = child<QLabel>("title");
    EXPECT_EQ(placed(title).topLeft(), QPoint(24, 20 + 64 + 14));
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().pixelSize(), 14);
    EXPECT_EQ(title->text(), "Finish setting up Owlstay");

    // Rows are 412 wide, 12 apart, in order: body, the two boxes, the note.
    const QList<QLabel*> texts = view.window()->findChildren<QLabel*>("text");
    // Stops the test here on a wrong count, because texts[1] is read below. It also means that the
    // titles of the two boxes must not be named "text".
    ASSERT_EQ(texts.size(), 2);
    QWidget* cli = view.checkBox(SetupBox::cli)->parentWidget();
    QWidget* login = view.checkBox(SetupBox::login)->parentWidget();
    const std::vector<QWidget*> rows{texts[0], cli, login, texts[1]};
    // QRect::bottom() is the last row of pixels inside the rectangle, so + 1 gives the first one
    // below it. A title at 98 that is 17 high has its bottom at 114, top becomes 115, and the body
    // must start at 127.
    int top = placed(title).bottom() + 1;
    for (QWidget* row : rows) {
        const QRect r = placed(row);
        EXPECT_EQ(r.left(), 24);
        EXPECT_EQ(r.width(), 412);
        EXPECT_EQ(r.top(), top + 12);
        top = r.bottom() + 1;
    }
    EXPECT_GT(placed(texts[0]).height(), 2 * texts[0]->fontMetrics().height()) << "the body wraps";
    EXPECT_EQ(texts[0]->font().pixelSize(), 13);
    EXPECT_EQ(texts[1]->font().pixelSize(), 11);
    EXPECT_NE(texts[1]->palette().color(QPalette::WindowText),
              texts[0]->palette().color(QPalette::WindowText))
        << "the note is in the secondary colour";

    // The button row: 20 below the last row, 20 above the bottom edge, Skip at the leading edge and the
    // default button at the trailing one.
    QWidget* buttons = child("buttons");
    const QRect row = placed(buttons);
    EXPECT_EQ(row.top(), top + 20);
    EXPECT_EQ(row.bottom() + 1 + 20, window->height());
    EXPECT_EQ(row.width(), 412);
    EXPECT_EQ(placed(view.secondaryButton()).left(), 24);
    // QRect::right() is inclusive too, so the + 1 turns it into the edge at 24 + 412 = 436.
    EXPECT_EQ(placed(view.defaultButton()).right() + 1, 24 + 412);
    EXPECT_EQ(view.secondaryButton()->text(), "Skip for now");
    EXPECT_EQ(view.defaultButton()->text(), "Finish setup");
    EXPECT_TRUE(view.defaultButton()->isDefault());
    EXPECT_TRUE(view.secondaryButton()->isFlat());
}

TEST_F(QtSetupViewTest, CodeIsMonospacedOnePointSmallerAndNeverBreaks) {
    QFont base = QApplication::font();
    base.setPixelSize(13);
    const QString html = cardHtml(cardPieces(Copy::ruleNote.macOS), base);
    EXPECT_TRUE(html.contains("<br>"));
    // One less than the 13 pixels of the base font.
    EXPECT_TRUE(html.contains("font-size:12px"));
    // The space becomes a no-break space, and a word joiner follows the hyphen, since a line could
    // otherwise break after it. The backticks only mark the code and must not reach the label.
    EXPECT_TRUE(html.contains(QString("pmset") + QChar(0x00A0) + "-" + QChar(0x2060) + "a"));
    EXPECT_FALSE(html.contains('`'));

    // In a label far too narrow for it, the command still lies on one line.
    QLabel label;
    label.setTextFormat(Qt::RichText);
    label.setWordWrap(true);
    label.setFont(base);
    label.setText(cardHtml(cardPieces("`pmset -a disablesleep 1`"), base));
    // At 2000 pixels the command surely fits on one line, so this height is the measure for the
    // narrow label. The same words without backticks then prove that 60 pixels is narrow enough to
    // force a wrap.
    const int oneLine = label.heightForWidth(2000);
    EXPECT_EQ(label.heightForWidth(60), oneLine);
    label.setText(cardHtml(cardPieces("pmset -a disablesleep 1"), base));
    EXPECT_GT(label.heightForWidth(60), oneLine) << "plain text does wrap";
}

TEST_F(QtSetupViewTest, ReturnEscapeAndTheCloseBox) {
    view.setCard(setupCard(SetupMode::installCommand, {}));
    view.bringToFront();
    view.focusDefaultButton();
    EXPECT_TRUE(view.isVisible());
    // When the platform doesn't activate the window, no widget has the focus. press() then sends
    // to the window itself, so both outcomes will do for the keys below.
    EXPECT_TRUE(view.defaultButton()->hasFocus() || QApplication::focusWidget() == nullptr);

    // Return and the keypad's Enter are different key codes, and each must count as one click on
    // the default button.
    press(Qt::Key_Return);
    press(Qt::Key_Enter);
    EXPECT_EQ(seen.defaults, 2);
    press(Qt::Key_Escape);
    EXPECT_EQ(seen.secondaries, 1);
    view.secondaryButton()->click();
    EXPECT_EQ(seen.secondaries, 2);

    // The done card has no secondary button: Escape does nothing there.
    view.setCard(doneCard(SetupMode::installCommand, std::nullopt));
    EXPECT_EQ(view.secondaryButton(), nullptr);
    press(Qt::Key_Escape);
    EXPECT_EQ(seen.secondaries, 2);
    view.defaultButton()->click();
    EXPECT_EQ(seen.defaults, 3);

    view.close();
    // The count is exactly one, so Escape and the button clicks above did not report a close.
    EXPECT_EQ(seen.closes, 1);
    EXPECT_FALSE(view.isVisible());
    EXPECT_TRUE(view.exists()) << "kept for the next show";
}

TEST_F(QtSetupViewTest, BoxesTickFromTheTitleUnlessDisabled) {
    // Only the second flag differs between the two cards in this test. With false the login box is
    // ticked, with true it is cleared and disabled.
    view.setCard(setupCard(SetupMode::finish, {true, false}));
    EXPECT_TRUE(view.isChecked(SetupBox::cli));
    EXPECT_TRUE(view.isChecked(SetupBox::login));
    view.checkBox(SetupBox::cli)->click();
    EXPECT_FALSE(view.isChecked(SetupBox::cli));

    // Clicking the title toggles its box.
    QWidget* row = view.checkBox(SetupBox::cli)->parentWidget();
    QLabel* title = row->findChild<QLabel*>();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // The title acts on the release alone; no press comes before it. The same event object is used
    // again for the disabled row below.
    QApplication::sendEvent(title, &release);
    EXPECT_TRUE(view.isChecked(SetupBox::cli));

    view.setCard(setupCard(SetupMode::finish, {true, true}));
    QCheckBox* login = view.checkBox(SetupBox::login);
    EXPECT_FALSE(login->isChecked());
    EXPECT_FALSE(login->isEnabled());
    QLabel* loginTitle = login->parentWidget()->findChild<QLabel*>();
    EXPECT_TRUE(loginTitle->text().contains("needs Owlstay in Applications"));
    // The title forwards clicks to its box, so it has to respect the disabled state as well: the
    // box stays clear.
    QApplication::sendEvent(loginTitle, &release);
    EXPECT_FALSE(view.isChecked(SetupBox::login));
}

TEST_F(QtSetupViewTest, NewContentKeepsTheTopLeftCorner) {
    view.setCard(setupCard(SetupMode::finish, {}));
    view.window()->move(140, 90);
    const int finishHeight = view.window()->height();
    view.setCard(doneCard(SetupMode::installCommand, std::nullopt));
    EXPECT_EQ(view.window()->pos(), QPoint(140, 90));
    EXPECT_LT(view.window()->height(), finishHeight);
    EXPECT_EQ(view.window()->findChild<QLabel*>("title")->text(), "The owlstay command is ready.");
    // No events are processed between setCard and this line, so the old card must have left the
    // window's tree by the time setCard returns. A card waiting there for a deferred delete would
    // be counted as a second one.
    EXPECT_EQ(view.window()->findChildren<QWidget*>("card").size(), 1) << "the replaced card is gone";
}

TEST_F(QtSetupViewTest, ReplacingTheCardFromItsOwnButtonIsSafe) {
    // The handler replaces the card while click() of a button on that card is still on the stack.
    // Destroying the button at once would make Qt return into a dead object.
    view.setEvents(
        {[this] { view.setCard(doneCard(SetupMode::finish, std::string(Copy::ruleNotRead))); }, {}, {}, {}});
    view.setCard(setupCard(SetupMode::finish, {}));
    view.defaultButton()->click();
    // Carries out the deferred deletes that would otherwise wait for an event loop. What the view
    // answers afterwards must belong to the new card.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.defaultButton()->text(), "Done");
    EXPECT_EQ(view.window()->findChildren<QLabel*>("text").size(), 2);
}

TEST_F(QtSetupViewTest, SheetIsAWindowModalWarningOnTheWindow) {
    view.setCard(setupCard(SetupMode::finish, {}));
    view.bringToFront();
    view.showSheet(Alert{std::string(Copy::ruleFailedCheck), "", {}, Alert::Style::warning});
    QMessageBox* sheet = view.window()->findChild<QMessageBox*>("setupSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->parentWidget(), view.window());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->icon(), QMessageBox::Warning);
    EXPECT_EQ(sheet->text().toStdString(), Copy::ruleFailedCheck);
    EXPECT_EQ(sheet->buttons().size(), 1);
    EXPECT_TRUE(sheet->isVisible()) << "shown without waiting for an answer";
    sheet->buttons().front()->click();
    // The sheet goes away through events after the click, so they are run until it is gone.
    // Otherwise the lookup for the second sheet could find the first one.
    EXPECT_TRUE(
        test::processUntil([&] { return view.window()->findChild<QMessageBox*>("setupSheet") == nullptr; }));
    // Dismissing the sheet must not count as closing the window it sits on.
    EXPECT_EQ(seen.closes, 0);

    // A script's error output that looks like markup is shown as it was written.
    const std::string output = Copy::setupFailed("<b>install</b>: cannot stat '<img src=\"/etc/x\">'");
    view.showSheet(Alert{output, "", {}, Alert::Style::warning});
    sheet = view.window()->findChild<QMessageBox*>("setupSheet");
    ASSERT_NE(sheet, nullptr);
    // The object name that QMessageBox itself gives its text label. Its format is checked because
    // Qt's automatic format would take this output for rich text.
    const QLabel* label = sheet->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text().toStdString(), output);
    sheet->buttons().front()->click();
}

// One picture of the app: the card's icon is the icon theme's, pixel for pixel at its own size.
TEST_F(QtSetupViewTest, TheCardShowsTheAppsOwnIcon) {
    view.setCard(setupCard(SetupMode::finish, {}));
    const QLabel* icon = view.window()->findChild<QLabel*>("icon");
    ASSERT_NE(icon, nullptr);
    const QImage shown = icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage theme = QImage(QStringLiteral(OWL_ICONS "/hicolor/128x128/apps/app.owlstay.png"))
                             .convertToFormat(QImage::Format_ARGB32);
    // The loop reads both images at the same coordinates, so unequal sizes have to end the test
    // first.
    ASSERT_EQ(shown.size(), theme.size()) << "64 points at twice the pixels";
    int differ = 0;
    for (int y = 0; y < theme.height(); ++y) {
        for (int x = 0; x < theme.width(); ++x) {
            // Edge pixels may round differently through premultiplied alpha.
            const QColor a = shown.pixelColor(x, y), b = theme.pixelColor(x, y);
            // Adds one for a pixel as soon as any of its four channels is off by more than 3 of
            // 255, so differ counts pixels, not channels.
            differ += std::abs(a.red() - b.red()) > 3 || std::abs(a.green() - b.green()) > 3 ||
                      std::abs(a.blue() - b.blue()) > 3 || std::abs(a.alpha() - b.alpha()) > 3;
        }
    }
    EXPECT_EQ(differ, 0) << "pixels unlike the theme's icon";
}

} // namespace
} // namespace owl
