#pragma once

#include "platform/HotkeyService.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <string>

namespace owl {

// The global hot key on Wayland, through the desktop's global-shortcuts portal
// (org.freedesktop.portal.GlobalShortcuts): one session, one shortcut with Ctrl+Alt+Super+L as the
// preferred trigger. The desktop binds it, perhaps after asking the user; the outcome is logged
// when it arrives. Main thread only.
class PortalHotkeyService final : public QObject, public HotkeyService {
    Q_OBJECT
public:
    // label is the combination as the user reads it, for the log.
    PortalHotkeyService(QDBusConnection bus, std::string label);

    void installHandler(std::function<void()> onPress) override;
    // 0 once the portal offers global shortcuts and the session was asked for; noService when there
    // is no portal or it has no global shortcuts.
    std::int32_t registerKey(const HotkeyCombo& combo) override;
    // False once the desktop answered that it bound nothing (declined, left out, or no session).
    bool bound() const override { return !refused_; }

    // The trigger the portal is asked for, in the shortcuts notation ("CTRL+ALT+LOGO+l").
    static QString triggerFor(const HotkeyCombo& combo);

private slots:
    void sessionCreated(uint response, const QVariantMap& results);
    void shortcutsBound(uint response, const QVariantMap& results);
    void activated(const QDBusObjectPath& session, const QString& shortcut, qulonglong timestamp,
                   const QVariantMap& options);

private:
    bool listenForResponse(const QString& token, const char* slot);

    QDBusConnection bus_;
    std::string label_;
    std::function<void()> onPress_;
    QString trigger_;
    QString session_;
    bool asked_ = false;
    bool refused_ = false;
    bool saidNoService_ = false;
};

} // namespace owl
