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
    // bus is the session bus in the app, a private one in tests; icon is the app_icon the server
    // shows (an icon name or a file:// address).
    DesktopNotifier(QDBusConnection bus, std::string icon);

    // Sends title and message; the next notification replaces this one, as a new notice replaces the
    // one on screen.
    void notify(const std::string& title, const std::string& message);

private:
    QDBusConnection bus_;
    std::string icon_;
    std::uint32_t shown_ = 0; // the server's id of the last notification, 0 before the first answer
};

} // namespace owl
