// Real message boxes, offscreen, answered with real key presses.
#include "qt/QtAlerts.h"
#include "tests/ui/QtTestEnvironment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace owl {
namespace {

// Shows alert and, once it is up, hands the box to act; answers what run returned.
int answer(const Alert& alert, std::function<void(QMessageBox&)> act) {
    // run returns only once the box is answered, so the answer has to come from inside it: the
    // timer ticks in the box's own event loop and looks for a visible modal box every 10 ms.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box && box->isVisible()) {
            // Stopped before act, so that events handled while act runs can't bring a second tick
            // and a second answer.
            poll.stop();
            act(*box);
        }
    });
    poll.start();
    QtAlerts alerts;
    return alerts.run(alert);
}

void press(QMessageBox& box, int key) {
    // The key goes where a user's would, to the focused widget, or to the box while nothing has
    // focus. sendEvent delivers before it returns, so the event can live on the stack.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &box;
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
}

const Alert uninstall{"Uninstall Owlstay?",
                      "This is removed:\n- the app, to the Trash",
                      {"Uninstall", "Cancel"},
                      Alert::Style::critical};
// Unlike uninstall, no button here is called Cancel, which is what sets the two Escape results
// apart.
const Alert move{"Move Owlstay to your Applications folder?",
                 "It needs a fixed place to open at login.",
                 {"Move to Applications", "Not now"}};

TEST(QtAlerts, ShowsTheTextsAndButtonsAndAnswersTheOnePressed) {
    QStringList labels;
    QString text;
    QString informative;
    const int pressed = answer(uninstall, [&](QMessageBox& box) {
        text = box.text();
        informative = box.informativeText();
        for (auto* button : box.buttons()) {
            labels << button->text();
        }
        // A second pass, so that every label is read before a click ends the box.
        for (auto* button : box.buttons()) {
            if (button->text() == "Cancel") {
                button->click();
            }
        }
    });
    // The answer is the index in the alert's own button list: Uninstall is 0, Cancel is 1.
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(text.toStdString(), "Uninstall Owlstay?");
    EXPECT_EQ(informative.toStdString(), "This is removed:\n- the app, to the Trash");
    // Sorted because the order of the buttons in the box depends on the platform's layout.
    labels.sort();
    EXPECT_EQ(labels, (QStringList{"Cancel", "Uninstall"}));
}

TEST(QtAlerts, ReturnPressesTheFirstButton) {
    EXPECT_EQ(answer(move, [](QMessageBox& box) { press(box, Qt::Key_Return); }), 0);
    EXPECT_EQ(answer(uninstall, [](QMessageBox& box) { press(box, Qt::Key_Return); }), 0);
}

TEST(QtAlerts, EscapeCancelsOrClosesWithoutAChoice) {
    EXPECT_EQ(answer(uninstall, [](QMessageBox& box) { press(box, Qt::Key_Escape); }), 1);
    // -1 stands for closed without a choice, so it can't be mistaken for the index of "Not now",
    // which is 1.
    EXPECT_EQ(answer(move, [](QMessageBox& box) { press(box, Qt::Key_Escape); }), -1);
}

TEST(QtAlerts, AMessageWithoutButtonsHasOneOK) {
    QStringList labels;
    const int pressed =
        answer(Alert{"Couldn’t uninstall: no", "", {}, Alert::Style::warning}, [&](QMessageBox& box) {
            for (auto* button : box.buttons()) {
                labels << button->text();
            }
            press(box, Qt::Key_Return);
        });
    // The OK that the box adds by itself answers 0, as a first button would.
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(labels, QStringList{"OK"});
}

} // namespace
} // namespace owl
