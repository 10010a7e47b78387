/*
 * Shows the tray icon and opens the app's menu from it or, on a desktop without a tray, from a
 * small window. attach creates mirror_, whose one QMenu serves the tray's context menu, popUp and
 * the window's button; sync passes on to it. The symbol from setImage and the ink from the palette
 * meet in repaint. Until attach has run, menu() is null and popUp does nothing.
 */
#include "platform/qt/QtStatusItem.h"

#include "base/Names.h"
#include "platform/qt/QtMenuMirror.h"
#include "platform/qt/StatusImage.h"
#include "system/Log.h"
#include "ui/Copy.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace owl {

namespace {

// Runs a callback whenever the application sees an event of one type.
class EventWatch final : public QObject {
public:
    // A filter on the application object is shown the events of other objects too, which is why
    // eventFilter tests watched.
    EventWatch(QEvent::Type type, std::function<void()> onEvent) : type_(type), onEvent_(std::move(onEvent)) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == type_) {
            onEvent_();
        }
        // False lets the event go on to its receiver.
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> onEvent_;
};

// The palette's window text colour, so the icon is drawn in the colour of the desktop's text.
QColor panelInk() {
    return QApplication::palette().color(QPalette::WindowText);
}

} // namespace

QtStatusItem::QtStatusItem() : ink_(panelInk()) {
    paletteWatch_ = std::make_unique<EventWatch>(QEvent::ApplicationPaletteChange, [this] {
        ink_ = panelInk();
        repaint();
    });
    // Only a plain click is handled here; the context menu is opened through setContextMenu.
    QObject::connect(&tray_, &QSystemTrayIcon::activated, &tray_,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) {
                             popUp();
                         }
                     });
}

// True means the window was opened in place of the tray.
bool QtStatusItem::showMenuWindowWithoutTray() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        return false;
    }
    showMenuWindow();
    return true;
}

// Builds the window on the first call and reuses it afterwards; the status text is taken from the
// tooltip on each call.
void QtStatusItem::showMenuWindow() {
    if (!menuWindow_) {
        menuWindow_ = std::make_unique<QWidget>(nullptr, Qt::Window);
        menuWindow_->setWindowTitle(QString::fromUtf8(Names::display.data(), Names::display.size()));
        auto* layout = new QVBoxLayout(menuWindow_.get());
        auto* status = new QLabel(menuWindow_.get());
        // The name by which findChild gets the label back on later calls.
        status->setObjectName("status");
        layout->addWidget(status);
        auto* button = new QPushButton(QString::fromUtf8(Copy::menuButton.data(), Copy::menuButton.size()),
                                       menuWindow_.get());
        button->setObjectName("menu");
        // The button gets its menu only while the window is being built, so attach has to come
        // before the first call.
        if (mirror_) {
            button->setMenu(&mirror_->menu());
        }
        layout->addWidget(button);
    }
    menuWindow_->findChild<QLabel*>("status")->setText(tray_.toolTip());
    menuWindow_->show();
    menuWindow_->raise();
    menuWindow_->activateWindow();
    log("tray: no tray on this desktop, so the menu opens in a window");
}

QtStatusItem::~QtStatusItem() {
    // QSystemTrayIcon does not own its context menu, so it is detached while the menu still
    // exists.
    tray_.setContextMenu(nullptr);
    tray_.hide();
}

void QtStatusItem::setImage(std::string_view symbol) {
    symbol_ = std::string(symbol);
    repaint();
    // Shown only after repaint has set an icon, and only if not visible yet.
    if (!tray_.isVisible()) {
        tray_.show();
    }
    // The flag keeps later image changes from logging the same line again.
    if (!reportedNoTray_ && !QSystemTrayIcon::isSystemTrayAvailable()) {
        reportedNoTray_ = true;
        log("tray: this desktop has no system tray, so the icon cannot be shown");
    }
}

void QtStatusItem::repaint() {
    // The palette may change before the first setImage, when there is no symbol to draw.
    if (!symbol_.empty()) {
        tray_.setIcon(statusIcon(symbol_, ink_));
    }
}

void QtStatusItem::setToolTip(const std::string& text) {
    tray_.setToolTip(QString::fromStdString(text));
}

std::string QtStatusItem::toolTip() const {
    return tray_.toolTip().toStdString();
}

void QtStatusItem::attach(Menu& menu, std::function<void()> willOpen) {
    mirror_ = std::make_unique<QtMenuMirror>(menu, std::move(willOpen));
    tray_.setContextMenu(&mirror_->menu());
}

void QtStatusItem::sync() {
    if (mirror_) {
        mirror_->sync();
    }
}

QMenu* QtStatusItem::menu() const {
    return mirror_ ? &mirror_->menu() : nullptr;
}

void QtStatusItem::popUp() {
    QMenu* root = menu();
    // Nothing is attached yet, or the menu is already open.
    if (!root || root->isVisible()) {
        return;
    }
    const QRect frame = tray_.geometry();
    // Without a known place the menu opens at the pointer. A 24 by 24 icon at (100, 0) gives (100,
    // 23), as QRect's bottom is y + height - 1.
    root->popup(frame.isEmpty() ? QCursor::pos() : frame.bottomLeft());
}

// No value means no icon is showing; a value with measurable false means it shows but its place is
// unknown.
std::optional<IconFacts> QtStatusItem::iconFacts() const {
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !tray_.isVisible()) {
        return std::nullopt;
    }
    IconFacts facts;
    // The judgement's version rule is macOS's; below it the measurement decides.
    facts.majorVersion = 0;
    const QRect frame = tray_.geometry();
    if (frame.isEmpty()) {
        // A StatusNotifierItem host draws the icon but does not say where.
        facts.measurable = false;
        return facts;
    }
    facts.windowVisible = true;
    // screenAt returns null when the icon's centre lies on no screen.
    facts.midpointOnScreen = QGuiApplication::screenAt(frame.center()) != nullptr;
    return facts;
}

// Where iconFacts reports an unknown place as not measurable, this gives no frame at all.
std::optional<ScreenRect> QtStatusItem::iconFrame() const {
    const QRect frame = tray_.geometry();
    if (!tray_.isVisible() || frame.isEmpty()) {
        return std::nullopt;
    }
    return ScreenRect{double(frame.x()), double(frame.y()), double(frame.width()), double(frame.height())};
}

} // namespace owl
