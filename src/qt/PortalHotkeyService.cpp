#include "qt/PortalHotkeyService.h"

#include "base/Translation.h"
#include "qt/PortalRequest.h"
#include "system/Log.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <optional>

namespace owl {

namespace {

const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
// The shortcut's name within the session: sent when binding, then compared in shortcutsBound and
// activated, so all three must use the same one.
const QString shortcutId = QStringLiteral("toggle");

// One shortcut as BindShortcuts takes it: (id, {description, preferred_trigger}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// The order written here is the order on the wire, and operator>> has to read it back the same
// way.
QDBusArgument& operator<<(QDBusArgument& out, const PortalShortcut& shortcut) {
    out.beginStructure();
    out << shortcut.id << shortcut.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalShortcut& shortcut) {
    in.beginStructure();
    in >> shortcut.id >> shortcut.properties;
    in.endStructure();
    return in;
}

} // namespace

} // namespace owl

// The macro specialises a Qt template and must stand at global scope, so namespace owl is closed
// and reopened around it.
Q_DECLARE_METATYPE(owl::PortalShortcut)

namespace owl {

PortalHotkeyService::PortalHotkeyService(QDBusConnection bus, std::string label)
    : bus_(std::move(bus)), label_(std::move(label)) {
    // Teaches Qt D-Bus the stream operators above. The list is a type of its own and needs its own
    // registration before BindShortcuts can send it.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

void PortalHotkeyService::installHandler(std::function<void()> onPress) {
    onPress_ = std::move(onPress);
}

// Modifiers come in a fixed order and the key is appended unchanged: control and option with 'l'
// give "CTRL+ALT+l".
QString PortalHotkeyService::triggerFor(const HotkeyCombo& combo) {
    QString trigger;
    if (combo.modifiers & HotkeyModifier::control) {
        trigger += "CTRL+";
    }
    if (combo.modifiers & HotkeyModifier::option) {
        trigger += "ALT+";
    }
    if (combo.modifiers & HotkeyModifier::command) {
        trigger += "LOGO+";
    }
    return trigger + QChar::fromLatin1(combo.key);
}

// The request's path is derived from token, so the call that follows must carry the same token as
// its handle_token, or its Response goes to another path.
bool PortalHotkeyService::listenForResponse(const QString& token, const char* slot) {
    return bus_.connect(portalService, portalRequestPath(bus_, token), portalRequestInterface, "Response",
                        this, slot);
}

std::int32_t PortalHotkeyService::registerKey(const HotkeyCombo& combo) {
    if (asked_) {
        return HotkeyStatus::registered;
    }
    const auto noService = [this](const std::string& why) {
        if (!saidNoService_) {
            log("hotkey: no global shortcut service on this desktop (" + why + ")");
            saidNoService_ = true;
        }
        return HotkeyStatus::noService;
    };
    if (!bus_.isConnected()) {
        return noService("no session bus");
    }
    // The portal is often started on the first call to it, so a name the bus can start counts too.
    const auto activatable = [this] {
        const QDBusMessage names = bus_.call(QDBusMessage::createMethodCall(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListActivatableNames"));
        return names.type() == QDBusMessage::ReplyMessage && !names.arguments().isEmpty() &&
               names.arguments().front().toStringList().contains(portalService);
    };
    if (!bus_.interface()->isServiceRegistered(portalService) && !activatable()) {
        return noService("no desktop portal");
    }
    // The version property says whether this desktop's portal has global shortcuts at all. The
    // answer may come from this process's own bus objects, so events run while it is awaited.
    QDBusMessage get =
        QDBusMessage::createMethodCall(portalService, portalPath, "org.freedesktop.DBus.Properties", "Get");
    get << shortcutsInterface << QStringLiteral("version");
    const QDBusMessage version = bus_.call(get, QDBus::BlockWithGui, 3000);
    if (version.type() != QDBusMessage::ReplyMessage) {
        return noService("the desktop portal has no global shortcuts");
    }

    trigger_ = triggerFor(combo);
    const QString token = QStringLiteral("owlstay_session");
    if (!listenForResponse(token, SLOT(sessionCreated(uint, QVariantMap)))) {
        return noService("cannot listen to the desktop portal");
    }
    bus_.connect(portalService, portalPath, shortcutsInterface, "Activated", this,
                 SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    QDBusMessage create =
        QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, "CreateSession");
    create << QVariantMap{{"handle_token", token}, {"session_handle_token", QStringLiteral("owlstay")}};
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(create), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        if (done->isError()) {
            refused_ = true;
            log("hotkey: the desktop portal refused a shortcut session (" +
                done->error().name().toStdString() + ")");
        }
        done->deleteLater();
    });
    asked_ = true;
    log("hotkey: asked the desktop portal for " + label_ + " (" + trigger_.toStdString() + ")");
    return HotkeyStatus::registered;
}

void PortalHotkeyService::sessionCreated(uint response, const QVariantMap& results) {
    if (response != 0) {
        refused_ = true;
        log("hotkey: the desktop portal gave no shortcut session (response " + std::to_string(response) +
            ")");
        return;
    }
    session_ = results.value("session_handle").toString();
    const QString token = QStringLiteral("owlstay_bind");
    listenForResponse(token, SLOT(shortcutsBound(uint, QVariantMap)));
    const QList<PortalShortcut> shortcuts{
        {shortcutId,
         // TRANSLATORS: what the hot key does, as the desktop's shortcut settings list it.
         {{"description", QString::fromUtf8(owl::tr("Switch keeping awake with the lid closed"))},
          {"preferred_trigger", trigger_}}}};
    QDBusMessage bind =
        QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, "BindShortcuts");
    bind << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{"handle_token", token}};
    bus_.asyncCall(bind);
}

void PortalHotkeyService::shortcutsBound(uint response, const QVariantMap& results) {
    if (response != 0) {
        refused_ = true;
        log("hotkey: the desktop declined " + label_);
        return;
    }
    // The answer lists the shortcuts the desktop bound; one it left out (a trigger taken, a choice the
    // user skipped) answers no press.
    std::optional<QString> shown;
    const auto bound = qdbus_cast<QList<PortalShortcut>>(results.value("shortcuts"));
    for (const PortalShortcut& shortcut : bound) {
        if (shortcut.id == shortcutId) {
            shown = shortcut.properties.value("trigger_description").toString();
        }
    }
    if (!shown) {
        refused_ = true;
        log("hotkey: the desktop bound no shortcut for " + label_);
        return;
    }
    log("hotkey: the desktop bound " + label_ +
        (shown->isEmpty() ? std::string() : " as " + shown->toStdString()));
}

void PortalHotkeyService::activated(const QDBusObjectPath& session, const QString& shortcut, qulonglong,
                                    const QVariantMap&) {
    // Presses for another session or shortcut are ignored, as is one that comes before a handler
    // is installed.
    if (session.path() == session_ && shortcut == shortcutId && onPress_) {
        onPress_();
    }
}

} // namespace owl
