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
    // bus is the session bus in the app, a private one in tests; moonIcon and sunIcon are the app_icon
    // the server shows (an icon name or a file:// address) for a notice with the moon or the sun; no
    // sunIcon: the moon's for both.
    DesktopNotifier(QDBusConnection bus, std::string moonIcon, std::string sunIcon = {});

    // Sends title and message with the notice's own picture (the sun when awake); the next
    // notification replaces this one, as a new notice replaces the one on screen.
    void notify(const std::string& title, const std::string& message, bool awake = false);

private:
    QDBusConnection bus_;
    std::string moonIcon_;
    std::string sunIcon_;
    std::uint32_t shown_ = 0; // the server's id of the last notification, 0 before the first answer
};

} // namespace owl
