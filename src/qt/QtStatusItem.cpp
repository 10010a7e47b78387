#include "qt/QtStatusItem.h"

#include "base/Names.h"
#include "qt/QtMenuMirror.h"
#include "qt/StatusImage.h"
#include "system/Log.h"
#include "ui/Copy.h"
#include "ui/TrayInk.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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

// The foreground colour an XEmbed tray asks its icons to use (_NET_SYSTEM_TRAY_COLORS on the tray
// manager's window: normal, error, warning and success as 16-bit red, green, blue); absent when the
// tray sets none or the display is not X11.
std::optional<TrayInk::Rgb> trayForeground() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return std::nullopt;
    }
    xcb_connection_t* connection = x11->connection();
    const auto atom = [connection](const QByteArray& name) -> xcb_atom_t {
        auto* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, name.size(), name.constData()), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
    const xcb_atom_t colours = atom("_NET_SYSTEM_TRAY_COLORS");
    if (selection == XCB_ATOM_NONE || colours == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    auto* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t tray = owner ? owner->owner : XCB_NONE;
    std::free(owner);
    if (tray == XCB_NONE) {
        return std::nullopt;
    }
    auto* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, tray, colours, XCB_ATOM_CARDINAL, 0, 12), nullptr);
    std::optional<TrayInk::Rgb> found;
    if (property && property->format == 32 && xcb_get_property_value_length(property) >= 12) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(property));
        found = TrayInk::Rgb{values[0] / 65535.0, values[1] / 65535.0, values[2] / 65535.0};
    }
    std::free(property);
    return found;
}

// The program that keeps the StatusNotifierItem watcher, by its process name; empty when unknown.
std::string watcherProgram(QDBusConnection& bus) {
    const QDBusReply<uint> pid = bus.interface()->servicePid("org.kde.StatusNotifierWatcher");
    if (!pid.isValid()) {
        return {};
    }
    std::ifstream comm("/proc/" + std::to_string(pid.value()) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Whether a compositing manager runs on the X11 display (it owns _NET_WM_CM_S0); without one, an
// XEmbed tray shows an icon's transparent pixels black.
bool compositing() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return true; // not X11: nothing to make up for
    }
    xcb_connection_t* connection = x11->connection();
    auto* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, 14, "_NET_WM_CM_S0"), nullptr);
    const xcb_atom_t selection = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    auto* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool found = owner != nullptr && owner->owner != XCB_NONE;
    std::free(owner);
    return found;
}

// The panel's colour around the icon: just outside the icon window on each side, within the tray's
// spacing, as it shows on screen; the colour most sides agree on. The icon window itself may show
// black where a tray without a compositor leaves it unpainted. Absent when the icon has no place on a
// screen (a StatusNotifierItem host).
std::optional<TrayInk::Rgb> panelAround(const QRect& icon) {
    if (!icon.isValid() || icon.width() < 4 || icon.height() < 4) {
        return std::nullopt;
    }
    QScreen* screen = QGuiApplication::screenAt(icon.center());
    if (screen == nullptr) {
        return std::nullopt;
    }
    const QRect around = icon.adjusted(-2, -2, 2, 2).translated(-screen->geometry().topLeft());
    const QImage shot =
        screen->grabWindow(0, around.x(), around.y(), around.width(), around.height()).toImage();
    if (shot.width() != around.width() || shot.height() != around.height()) {
        return std::nullopt;
    }
    const int w = shot.width(), h = shot.height();
    std::vector<QRgb> sides;
    for (const QPoint at : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1)}) {
        sides.push_back(shot.pixel(at));
    }
    QRgb best = sides.front();
    long most = 0;
    for (const QRgb colour : sides) {
        const long count = std::count(sides.begin(), sides.end(), colour);
        if (count > most) {
            most = count;
            best = colour;
        }
    }
    return TrayInk::Rgb{qRed(best) / 255.0, qGreen(best) / 255.0, qBlue(best) / 255.0};
}

} // namespace

QtStatusItem::QtStatusItem() {
    // Qt hands the icon to a StatusNotifierItem host when a watcher runs on the session bus.
    if (QDBusConnection bus = QDBusConnection::sessionBus(); bus.isConnected() && bus.interface()) {
        statusNotifier_ = bus.interface()->isServiceRegistered("org.kde.StatusNotifierWatcher").value();
        if (statusNotifier_) {
            const std::string program = watcherProgram(bus);
            hostRecolours_ = TrayInk::hostRecolours(program);
            log("tray: the StatusNotifierItem watcher is " + (program.empty() ? "unknown" : program) +
                (hostRecolours_ ? ", which recolours the symbolic icon to its panel"
                                : ", which may draw icons as they are: the glyph comes drawn, outlined"));
        }
    }
    chooseInk();
    // A new palette often comes with a new panel colour.
    paletteWatch_ = std::make_unique<EventWatch>(QEvent::ApplicationPaletteChange, [this] {
        chooseInk();
        repaint();
    });
    // A panel may change its colour (a new theme, a restarted panel) with no word to its icons: an
    // XEmbed panel is looked at again now and then, which costs one small screen grab.
    panelWatch_.setTimerType(Qt::VeryCoarseTimer);
    panelWatch_.setInterval(panelLookSeconds * 1000);
    QObject::connect(&panelWatch_, &QTimer::timeout, &tray_, [this] {
        if (!statusNotifier_ && !tray_.geometry().isEmpty()) {
            lookAtPanel();
        }
    });
    QObject::connect(&tray_, &QSystemTrayIcon::activated, &tray_,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) {
                             popUp();
                         }
                     });
}

bool QtStatusItem::showMenuWindowWithoutTray() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        return false;
    }
    showMenuWindow("tray: no tray on this desktop, so the menu opens in a window");
    return true;
}

void QtStatusItem::openMenuStartedAgain() {
    if (!showMenuWindowWithoutTray()) {
        log("tray: started again, so the menu opens");
        popUp();
    }
}

void QtStatusItem::showMenuWindow(const std::string& why) {
    if (!menuWindow_) {
        menuWindow_ = std::make_unique<QWidget>(nullptr, Qt::Window);
        menuWindow_->setWindowTitle(QString::fromUtf8(Names::display.data(), Names::display.size()));
        auto* layout = new QVBoxLayout(menuWindow_.get());
        auto* status = new QLabel(menuWindow_.get());
        status->setObjectName("status");
        layout->addWidget(status);
        auto* button = new QPushButton(QString::fromUtf8(Copy::menuButton.data(), Copy::menuButton.size()),
                                       menuWindow_.get());
        button->setObjectName("menu");
        if (mirror_) {
            button->setMenu(&mirror_->menu());
            QObject::connect(&mirror_->menu(), &QMenu::aboutToHide, menuWindow_.get(), [this] {
                if (std::exchange(windowForMenu_, false)) {
                    // Once the chosen action has run: the menu hides before it is triggered.
                    QTimer::singleShot(0, menuWindow_.get(), [this] { menuWindow_->hide(); });
                }
            });
        }
        layout->addWidget(button);
    }
    menuWindow_->findChild<QLabel*>("status")->setText(tray_.toolTip());
    // A window of fixed size: tiling compositors float it, as they float dialogs.
    menuWindow_->adjustSize();
    menuWindow_->setFixedSize(menuWindow_->sizeHint().expandedTo(QSize(280, 0)));
    menuWindow_->show();
    menuWindow_->raise();
    menuWindow_->activateWindow();
    log(why);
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
        // The tray embeds the icon a moment after it is shown; only then is the panel around it known.
        for (const int ms : {1500, 5000}) {
            QTimer::singleShot(ms, &tray_, [this] { lookAtPanel(); });
        }
        panelWatch_.start();
    }
    if (!reportedNoTray_ && !QSystemTrayIcon::isSystemTrayAvailable()) {
        reportedNoTray_ = true;
        log("tray: this desktop has no system tray, so the icon cannot be shown");
    }
}

void QtStatusItem::lookAtPanel() {
    const QColor before = ink_;
    const bool outlinedBefore = outline_;
    const auto backingBefore = backing_;
    chooseInk();
    if (ink_ != before || outline_ != outlinedBefore || backing_ != backingBefore) {
        repaint();
    }
}

void QtStatusItem::repaint() {
    if (symbol_.empty()) {
        return;
    }
    // Such a host takes an icon name and recolours a symbolic icon to its panel, which the app cannot
    // see; the drawn one stays for XEmbed trays, other hosts and where the icons are not installed.
    if (const QString name = themedStatusName(symbol_);
        statusNotifier_ && hostRecolours_ && QIcon::hasThemeIcon(name)) {
        tray_.setIcon(QIcon::fromTheme(name));
        return;
    }
    tray_.setIcon(statusIcon(symbol_, ink_, outline_, backing_));
}

void QtStatusItem::chooseInk() {
    const auto hint = trayForeground();
    const auto behind = panelAround(tray_.geometry());
    const TrayInk::Choice choice = TrayInk::choose(hint, behind);
    const QColor ink = QColor::fromRgbF(float(choice.ink.r), float(choice.ink.g), float(choice.ink.b));
    std::optional<QColor> backing;
    if (behind && !compositing()) {
        backing = QColor::fromRgbF(float(behind->r), float(behind->g), float(behind->b));
    }
    if (backing != backing_) {
        log(backing ? "tray: no compositor, so the icon brings the panel's colour " +
                          backing->name().toStdString()
                    : std::string("tray: the icon is drawn on a transparent background"));
        backing_ = backing;
    }
    if (ink != ink_ || choice.outline != outline_) {
        log("tray: glyph in " + ink.name().toStdString() +
            (hint     ? std::string(", the tray's colour")
             : behind ? ", against the panel's " +
                            QColor::fromRgbF(float(behind->r), float(behind->g), float(behind->b))
                                .name()
                                .toStdString()
                      : std::string(" with an outline: the panel's colour is unknown")));
    }
    ink_ = ink;
    outline_ = choice.outline;
}

void QtStatusItem::setToolTip(const std::string& text) {
    tray_.setToolTip(QString::fromStdString(text));
    // The menu window's status line is the same text: an open window follows it.
    if (menuWindow_) {
        menuWindow_->findChild<QLabel*>("status")->setText(tray_.toolTip());
    }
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
    if (!root || root->isVisible()) {
        return;
    }
    // On Wayland a menu needs a window of the app's own beneath it, or the compositor makes it a window of
    // its own (sway tiles it over the whole screen): the small menu window opens, with its menu open.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // A window already open stays when the menu closes; one opened for the menu goes with it.
        const bool open = menuWindow_ && menuWindow_->isVisible();
        showMenuWindow("tray: the menu opens in its window, as a menu needs one under it on Wayland");
        windowForMenu_ = !open;
        QTimer::singleShot(200, menuWindow_.get(), [this] {
            if (auto* button = menuWindow_->findChild<QPushButton*>("menu");
                button && menuWindow_->isVisible()) {
                button->showMenu();
            }
        });
        return;
    }
    const QRect frame = tray_.geometry();
    root->popup(frame.isEmpty() ? QCursor::pos() : frame.bottomLeft());
}

bool QtStatusItem::hostMissing() const {
    return !QSystemTrayIcon::isSystemTrayAvailable();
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
