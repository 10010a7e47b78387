// The clipping check on real widgets: a text that needs more room than its widget has is named.
#include "qt/ClipCheck.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace owl {
namespace {

// Lays out three labels and a button in a window, asks clippedTexts which texts do not fit, then
// shrinks all but the short label and asks again. The first, roomy pass has to come back empty, so
// whatever the second pass names is down to the shrinking.
TEST(ClipCheck, NamesTheLabelsAndButtonsTooSmallForTheirTextAndNothingElse) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* fits = new QLabel("Quit", &window);
    auto* cut = new QLabel("A label whose text is much longer than the room it has", &window);
    auto* wrapped = new QLabel("A wrapping label shows its text over as many lines as it needs", &window);
    wrapped->setWordWrap(true);
    auto* button = new QPushButton("Finish setting up Owlstay on this computer", &window);
    for (QWidget* each : std::initializer_list<QWidget*>{fits, cut, wrapped, button}) {
        layout->addWidget(each);
    }
    window.adjustSize();
    EXPECT_TRUE(clippedTexts(window, "sized").isEmpty())
        << clippedTexts(window, "sized").join("\n").toStdString();

    cut->setFixedWidth(60);
    button->setFixedWidth(60);
    // cut is a single line high, so the wrapped text gets one line's height at a width where it
    // needs several: it is short of height, not of width.
    wrapped->setFixedSize(120, cut->sizeHint().height());
    window.adjustSize();
    const QStringList found = clippedTexts(window, "small");
    // Stops the test on a wrong count, since found[0] must exist below. Just the first entry's
    // place is checked; the other two may come in either order.
    ASSERT_EQ(found.size(), 3) << found.join("\n").toStdString();
    EXPECT_TRUE(found[0].startsWith("small: A label whose text")) << found[0].toStdString();
    EXPECT_TRUE(found.join("\n").contains("small: A wrapping label")) << "too low for its lines";
    EXPECT_TRUE(found.join("\n").contains("small: Finish setting up")) << found.join("\n").toStdString();
}

} // namespace
} // namespace owl
