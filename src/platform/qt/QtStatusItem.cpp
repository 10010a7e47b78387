#include "platform/qt/QtStatusItem.h"

#include "platform/qt/StatusImage.h"
#include "system/Log.h"
#include "ui/MenuModel.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QScreen>

namespace owl {

namespace {

// Runs a callback whenever the application sees an event of one type.
class EventWatch final : public QObject {
public:
    EventWatch(QEvent::Type type, std::function<void()> onEvent) : type_(type), onEvent_(std::move(onEvent)) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == type_) {
            onEvent_();
        }
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> onEvent_;
};

// Titles are plain text: "&" is not a mnemonic and a tab would start the shortcut column.
QString displayTitle(const std::string& title) {
    QString text = QString::fromStdString(title);
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

// Qt's portable modifiers: Ctrl is the command key on macOS and Meta its control key; on Linux the
// same mapping gives Ctrl+Q for quitting and Ctrl+Alt+Super+L for the hot key the app grabs.
QKeySequence keySequence(const KeyEquivalent& key) {
    if (key.key.empty()) {
        return {};
    }
    const QKeySequence base =
        QKeySequence::fromString(QString::fromStdString(key.key).toUpper(), QKeySequence::PortableText);
    if (base.count() != 1) {
        return {};
    }
    Qt::KeyboardModifiers modifiers;
    if (key.command) {
        modifiers |= Qt::ControlModifier;
    }
    if (key.control) {
        modifiers |= Qt::MetaModifier;
    }
    if (key.option) {
        modifiers |= Qt::AltModifier;
    }
    return QKeySequence(QKeyCombination(modifiers, base[0].key()));
}

QColor panelInk() {
    return QApplication::palette().color(QPalette::WindowText);
}

} // namespace

QtStatusItem::QtStatusItem() : ink_(panelInk()) {
    paletteWatch_ = std::make_unique<EventWatch>(QEvent::ApplicationPaletteChange, [this] {
        ink_ = panelInk();
        repaint();
    });
    QObject::connect(&tray_, &QSystemTrayIcon::activated, &tray_,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) {
                             popUp();
                         }
                     });
}

QtStatusItem::~QtStatusItem() {
    tray_.setContextMenu(nullptr);
    tray_.hide();
}

void QtStatusItem::setImage(std::string_view symbol) {
    symbol_ = std::string(symbol);
    repaint();
    if (!tray_.isVisible()) {
        tray_.show();
    }
    if (!reportedNoTray_ && !QSystemTrayIcon::isSystemTrayAvailable()) {
        reportedNoTray_ = true;
        log("menu bar: this desktop has no system tray, so the icon cannot be shown");
    }
}

void QtStatusItem::repaint() {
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
    willOpen_ = std::move(willOpen);
    root_ = std::make_unique<QMenu>();
    build(menu, *root_);
    QObject::connect(root_.get(), &QMenu::aboutToShow, root_.get(), [this] {
        if (willOpen_) {
            willOpen_();
        }
    });
    tray_.setContextMenu(root_.get());
    sync();
}

void QtStatusItem::build(Menu& menu, QMenu& into) {
    for (const MenuItem& item : menu.items) {
        QAction* action = nullptr;
        if (item.separator) {
            action = into.addSeparator();
        } else if (item.submenu) {
            auto* submenu = new QMenu(&into);
            build(*item.submenu, *submenu);
            action = into.addMenu(submenu);
        } else {
            action = into.addAction(QString());
            QObject::connect(action, &QAction::triggered, action,
                             [this, &item, action] { chosen(item, action); });
        }
        bindings_.push_back({&item, action});
    }
}

void QtStatusItem::chosen(const MenuItem& item, QAction* action) {
    const QPointer<QAction> alive(action);
    if (item.action) {
        item.action(item);
    }
    // Qt flips a checkable action's mark on its own; the model decides what it shows.
    if (alive) {
        alive->setChecked(item.on);
    }
}

void QtStatusItem::sync() {
    for (const Binding& binding : bindings_) {
        const MenuItem& item = *binding.item;
        QAction& action = *binding.action;
        if (!item.separator) {
            action.setText(displayTitle(item.title));
            action.setCheckable(item.checkable || item.on);
            action.setChecked(item.on);
            action.setEnabled(item.enabled);
            if (!item.submenu) {
                action.setShortcut(keySequence(item.key));
            }
        }
        action.setVisible(!item.hidden);
    }
}

void QtStatusItem::popUp() {
    if (!root_ || root_->isVisible()) {
        return;
    }
    const QRect frame = tray_.geometry();
    root_->popup(frame.isEmpty() ? QCursor::pos() : frame.bottomLeft());
}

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
    facts.midpointOnScreen = QGuiApplication::screenAt(frame.center()) != nullptr;
    return facts;
}

std::optional<ScreenRect> QtStatusItem::iconFrame() const {
    const QRect frame = tray_.geometry();
    if (!tray_.isVisible() || frame.isEmpty()) {
        return std::nullopt;
    }
    return ScreenRect{double(frame.x()), double(frame.y()), double(frame.width()), double(frame.height())};
}

} // namespace owl
