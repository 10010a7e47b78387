#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <string>

namespace owl {

// Notices as desktop notifications (org.freedesktop.Notifications): where a notice window cannot be
// placed (Wayland gives windows no position) and where the user asks for them. Calls never block;
// a missing service is logged once per failure and costs nothing else. Main thread only.
class DesktopNotifier final : public QObject {
    Q_OBJECT
public:
    // bus is the session bus in the app, a private one in tests. Each picture is an icon name or a
    // file:// address: appIcon the app's own, which servers show as the sender; moonImage and sunImage the
    // notice's picture (the image-path hint) for a notice with the moon or the sun; no sunImage: the
    // moon's for both. A notification is replaced by the next only while it may still be on screen:
    // until the server says it closed, for at most replaceWithin.
    DesktopNotifier(QDBusConnection bus, std::string appIcon, std::string moonImage,
                    std::string sunImage = {},
                    std::chrono::milliseconds replaceWithin = std::chrono::seconds(10));

    // Sends title and message with the notice's own picture (the sun when awake); a next notification
    // soon after replaces this one, as a new notice replaces the one on screen.
    void notify(const std::string& title, const std::string& message, bool awake = false);

private slots:
    void closed(uint id, uint reason);

private:
    QDBusConnection bus_;
    std::string appIcon_;
    std::string moonImage_;
    std::string sunImage_;
    std::chrono::milliseconds replaceWithin_;
    // The server's id of the last notification while it may be on screen, else 0. A server that kept
    // an expired one in its history (Plasma) shows no pop-up for a notification replacing it.
    std::uint32_t shown_ = 0;
    QElapsedTimer sent_;
};

} // namespace owl
