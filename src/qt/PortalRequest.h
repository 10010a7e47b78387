#pragma once

#include <QDBusConnection>
#include <QString>

namespace owl {

// The desktop portal's service, its object, and the interface of the requests it answers through.
inline const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString portalRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// The request object the portal makes for a call with handle_token token, known before the call so its
// Response can be listened for first: named after the caller's unique name, without the colon, dots as '_'.
inline QString portalRequestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService().mid(1);
    sender.replace('.', '_');
    return portalPath + "/request/" + sender + "/" + token;
}

} // namespace owl
