#pragma once

#include <QDBusConnection>

#include <cstdint>
#include <string>

namespace owl {

// Notices as desktop notifications (org.freedesktop.Notifications): where a notice window cannot be
// placed (Wayland gives windows no position) and where the user asks for them. Calls never block;
// a missing service is logged once per failure and costs nothing else. Main thread only.
class DesktopNotifier {
public:
    // bus is the session bus in the app, a private one in tests. Each picture is an icon name or a
    // file:// address: appIcon the app's own, which servers show as the sender; moonImage and sunImage the
    // notice's picture (the image-path hint) for a notice with the moon or the sun; no sunImage: the
    // moon's for both.
    DesktopNotifier(QDBusConnection bus, std::string appIcon, std::string moonImage,
                    std::string sunImage = {});

    // Sends title and message with the notice's own picture (the sun when awake); the next
    // notification replaces this one, as a new notice replaces the one on screen.
    void notify(const std::string& title, const std::string& message, bool awake = false);

private:
    QDBusConnection bus_;
    std::string appIcon_;
    std::string moonImage_;
    std::string sunImage_;
    std::uint32_t shown_ = 0; // the server's id of the last notification, 0 before the first answer
};

} // namespace owl
