#pragma once

#include "linux/ScreenWay.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace owl {

// Keeps the screen on through the desktop portal's Inhibit with the idle flag, which GNOME, KDE and the
// portals of other desktops pass on to whatever dims and locks the screen. The portal lets go by itself
// when this process leaves the bus. Calls never block. Main thread only.
class PortalIdleInhibit final : public QObject, public ScreenWay {
    Q_OBJECT
public:
    explicit PortalIdleInhibit(QDBusConnection bus);
    ~PortalIdleInhibit() override;

    std::string name() const override;
    void take(Answer answer) override;
    void release() override;
    bool holding() override;

private slots:
    void responded(uint response, const QVariantMap& results);

private:
    void stopListening();

    QDBusConnection bus_;
    std::uint64_t asks_ = 0; // each take and release counts, so a late answer to an older ask is known
    QString listening_;      // the request whose Response is listened for
    QString handle_;         // the request that holds, once the portal answered
    std::optional<uint> refused_;
};

// Keeps the screen on through org.freedesktop.ScreenSaver, which KDE, GNOME's proxy, Xfce and several
// screen lockers serve where the portal cannot. The service drops the cookie of a process that left
// the bus. Calls never block. Main thread only.
class ScreenSaverInhibit final : public ScreenWay {
public:
    explicit ScreenSaverInhibit(QDBusConnection bus);
    ~ScreenSaverInhibit() override;

    std::string name() const override;
    void take(Answer answer) override;
    void release() override;
    bool holding() override;

private:
    void unInhibit(uint cookie);

    QDBusConnection bus_;
    QObject context_; // the pending calls' watchers, gone with this object
    std::uint64_t asks_ = 0;
    std::optional<uint> cookie_;
};

// The desktop's ways in the order they are tried: its screensaver service first, then the portal.
// GNOME's portal answers an app outside a sandbox with success yet keeps nothing on (it passes on no
// application id), and KDE's portal passes on no idle lock, while both desktops' screensaver services
// do keep the screen on; the portal serves the desktops that have no such service.
std::vector<ScreenWay*> desktopScreenWays(PortalIdleInhibit& portal, ScreenSaverInhibit& saver);

} // namespace owl
