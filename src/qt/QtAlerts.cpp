#include "qt/QtAlerts.h"

#include "base/Translation.h"
#include "ui/Copy.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <vector>

namespace owl {

namespace {

// A message box whose Escape answers "no choice" when it has no "Cancel" button, rather than
// pressing whichever button Qt guesses.
class AlertBox final : public QMessageBox {
public:
    // Set by makeAlertBox and owned by the box; null when no label is "Cancel".
    QAbstractButton* cancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Cancel)) {
            if (cancel != nullptr) {
                cancel->click();
            } else {
                // Closes without a clicked button, so run finds no match and returns -1.
                done(-1);
            }
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
};

QMessageBox::Icon iconFor(Alert::Style style) {
    switch (style) {
    case Alert::Style::warning:
        return QMessageBox::Warning;
    case Alert::Style::critical:
        return QMessageBox::Critical;
    case Alert::Style::informational:
        break;
    }
    return QMessageBox::Information;
}

} // namespace

std::unique_ptr<QMessageBox> makeAlertBox(const Alert& alert, std::vector<QPushButton*>* order) {
    auto box = std::make_unique<AlertBox>();
    box->setWindowTitle(QApplication::applicationDisplayName());
    box->setIcon(iconFor(alert.style));
    box->setText(QString::fromStdString(alert.message));
    box->setInformativeText(QString::fromStdString(alert.informative));
    box->setTextFormat(Qt::PlainText);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);

    std::vector<std::string> labels = alert.buttons;
    if (labels.empty()) {
        labels.emplace_back(tr("OK"));
    }
    std::vector<QPushButton*> buttons;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const bool isCancel = labels[i] == Copy::cancel;
        const auto role = i == 0     ? QMessageBox::AcceptRole
                          : isCancel ? QMessageBox::RejectRole
                                     : QMessageBox::ActionRole;
        QPushButton* button = box->addButton(QString::fromStdString(labels[i]), role);
        if (isCancel && box->cancel == nullptr) {
            box->cancel = button;
        }
        buttons.push_back(button);
    }
    box->setDefaultButton(buttons.front());
    box->setEscapeButton(box->cancel);
    if (order != nullptr) {
        *order = std::move(buttons);
    }
    return box;
}

int QtAlerts::run(const Alert& alert) {
    // A plain QCoreApplication fails this cast as well, and widgets cannot be created under one.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return -1; // no display to show it on
    }
    std::vector<QPushButton*> buttons;
    const std::unique_ptr<QMessageBox> owned = makeAlertBox(alert, &buttons);
    QMessageBox& box = *owned;

    // A menu-bar app has no window of its own in front, so the box brings itself there.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i] == clicked) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace owl
