/*
 * Sends notices to the desktop's notification service and remembers the id the server gave the
 * last one. That id goes out with the next call, so a notice soon after takes the place of the one
 * on screen. It is forgotten when the server reports the notification closed or when too much time
 * has passed since sending. Replies and signals come through the event loop, and a failed call
 * ends in the log.
 */
#include "qt/DesktopNotifier.h"

#include "base/Names.h"
#include "system/Log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace owl {

namespace {
constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* path = "/org/freedesktop/Notifications";
} // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, std::string appIcon, std::string moonImage,
                                 std::string sunImage, std::chrono::milliseconds replaceWithin)
    : bus_(std::move(bus)), appIcon_(std::move(appIcon)), moonImage_(std::move(moonImage)),
      sunImage_(std::move(sunImage)), replaceWithin_(replaceWithin) {
    if (bus_.isConnected()) {
        bus_.connect(service, path, service, "NotificationClosed", this, SLOT(closed(uint, uint)));
    }
}

void DesktopNotifier::closed(uint id, uint) {
    // A closing report for an older notification must not clear the id of the one now on screen.
    if (id == shown_) {
        shown_ = 0;
    }
}

void DesktopNotifier::notify(const std::string& title, const std::string& message, bool awake) {
    if (!bus_.isConnected()) {
        log("notification: no session bus, so no desktop notification: " + title);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, "Notify");
    // With the default of 10 seconds, a notice 4 seconds after the last replaces it, while one 11
    // seconds after starts afresh, even if no closing signal came.
    if (shown_ != 0 && (!sent_.isValid() || sent_.elapsed() > replaceWithin_.count())) {
        shown_ = 0;
    }
    QVariantMap hints;
    hints.insert("desktop-entry", QString::fromUtf8(Names::bundleID.data(), Names::bundleID.size()));
    hints.insert("image-path", QString::fromStdString(awake && !sunImage_.empty() ? sunImage_ : moonImage_));
    // The second argument is the id to replace, where 0 asks for a new notification. The final -1
    // leaves the display time to the server; the order and the integer types must match the Notify
    // signature.
    call << QString::fromUtf8(Names::display.data(), Names::display.size()) << shown_
         << QString::fromStdString(appIcon_) << QString::fromStdString(title)
         << QString::fromStdString(message) << QStringList() << hints << qint32(-1);
    sent_.start();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), nullptr);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [this, title](QDBusPendingCallWatcher* done) {
                         const QDBusPendingReply<std::uint32_t> reply = *done;
                         if (reply.isError()) {
                             log("notification: the desktop's notification service did not answer (" +
                                 reply.error().name().toStdString() + "): " + title);
                         } else {
                             shown_ = reply.value();
                         }
                         done->deleteLater();
                     });
}

} // namespace owl
