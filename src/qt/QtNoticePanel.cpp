/*
 * Shows notices as frameless state on a map from panel id to window: open() adds a window at zero
 * opacity and fades it in, fadeOut() fades it and then removes it, close() removes it at once. An
 * id is handed out even when no window is made, so fadeOut() and close() must cope with ids the
 * map does not hold. Windows belong to the panel while they are in the map; once erased they are
 * left to Qt's deferred deletion.
 */
#include "qt/QtNoticePanel.h"

#include "qt/DesktopNotifier.h"
#include "qt/NoticeView.h"
#include "system/Log.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPropertyAnimation>

#include <cmath>

namespace owl {

namespace {

bool widgetsAvailable() {
    // The cast gives null without an application object and also when it is a plain
    // QCoreApplication or QGuiApplication, neither of which can carry widgets.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// No start value is set, so the fade begins at the window's current opacity. The animation is the
// window's child and dies with it.
void animateOpacity(NoticeWindow* window, double seconds, double to, std::function<void()> finished) {
    auto* animation = new QPropertyAnimation(window, "windowOpacity", window);
    // Qt wants whole milliseconds: 0.25 seconds becomes 250.
    animation->setDuration(static_cast<int>(std::lround(seconds * 1000)));
    animation->setEndValue(to);
    if (finished) {
        QObject::connect(animation, &QPropertyAnimation::finished, window, std::move(finished));
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

QtNoticePanel::QtNoticePanel() = default;

QtNoticePanel::QtNoticePanel(DesktopNotifier* desktop, std::function<bool()> desktopWanted)
    : desktop_(desktop), desktopWanted_(std::move(desktopWanted)) {}

QtNoticePanel::~QtNoticePanel() {
    // Deleting a window also ends its fade and the connection to it, so no callback can reach the
    // destroyed panel.
    for (auto& [id, window] : windows_) {
        delete window;
    }
}

double QtNoticePanel::fittingWidth(std::string_view text, Text kind) const {
    if (!widgetsAvailable()) {
        return 0;
    }
    return QFontMetricsF(noticeFont(kind)).horizontalAdvance(QString::fromUtf8(text.data(), text.size()));
}

NoticePanel::PanelId QtNoticePanel::open(const Notice& notice, const Rect& frame, double fadeIn) {
    const PanelId id = next_++;
    if (!widgetsAvailable()) {
        log("pop-up: no display to show it on");
        return id;
    }
    // A Wayland compositor places windows itself: a notice would land anywhere, so the desktop's own
    // notifications carry it instead.
    const bool placeable = QGuiApplication::platformName() != QLatin1String("wayland");
    // Off Wayland a notice can go out both ways, as a notification and as a window.
    if (desktop_ && (!placeable || (desktopWanted_ && desktopWanted_()))) {
        desktop_->notify(notice.title, notice.message, notice.awake);
    }
    if (!placeable) {
        if (!desktop_) {
            log("pop-up: this desktop does not let notices be placed, and no notification service is set");
        }
        return id;
    }
    auto* window = new NoticeWindow(notice, !compositorRunning());
    window->move(static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(frame.y)));
    // Transparent before show(), so the notice does not flash at full opacity before the fade.
    window->setWindowOpacity(0);
    window->show();
    windows_[id] = window;
    animateOpacity(window, fadeIn, 1, nullptr);
    return id;
}

void QtNoticePanel::fadeOut(PanelId panel, double seconds, std::function<void()> done) {
    auto found = windows_.find(panel);
    if (found == windows_.end()) {
        // Nothing to fade still counts as finished. done is called unchecked, so it must hold a
        // function.
        done();
        return;
    }
    animateOpacity(found->second, seconds, 0, [this, panel, done = std::move(done)] {
        // Looked up again by id, since the map may have changed during the fade.
        if (auto gone = windows_.find(panel); gone != windows_.end()) {
            NoticeWindow* window = gone->second;
            windows_.erase(gone);
            window->hide();
            window->deleteLater(); // not now: its animation is still reporting
        }
        done();
    });
}

// Drops the done callback of a fadeOut() still in progress, so it will not run after this.
void QtNoticePanel::close(PanelId panel) {
    auto found = windows_.find(panel);
    if (found == windows_.end()) {
        return;
    }
    NoticeWindow* window = found->second;
    windows_.erase(found);
    // A fade in flight must never report for a panel removed this way.
    for (auto* animation : window->findChildren<QPropertyAnimation*>()) {
        animation->disconnect();
        animation->stop();
    }
    window->hide();
    window->deleteLater();
}

NoticeWindow* QtNoticePanel::window(PanelId panel) const {
    auto found = windows_.find(panel);
    return found == windows_.end() ? nullptr : found->second;
}

} // namespace owl
