// The Wayland hot key against a stand-in global-shortcuts portal on a private session bus.
#include "qt/PortalHotkeyService.h"
#include "tests/support/LogRecorder.h"
#include "tests/ui/PrivateSessionBus.h"
#include "tests/ui/QtTestEnvironment.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace owl {
namespace {

const QString portalPath = "/org/freedesktop/portal/desktop";

// A shortcut as the portal's answer lists it: (id, {trigger_description, ...}).
struct BoundShortcut {
    QString id;
    QVariantMap properties;
};

// Qt needs both stream operators before the type can be registered for D-Bus. The order written
// here fixes the wire signature, a string and then a map of variants, so the reading operator must
// take the fields in the same order.
QDBusArgument& operator<<(QDBusArgument& out, const BoundShortcut& shortcut) {
    out.beginStructure();
    out << shortcut.id << shortcut.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, BoundShortcut& shortcut) {
    in.beginStructure();
    in >> shortcut.id >> shortcut.properties;
    in.endStructure();
    return in;
}

} // namespace
} // namespace owl

// The macro specialises a Qt template and so must stand at global scope, which is why both
// namespaces are closed before it and opened again after.
Q_DECLARE_METATYPE(owl::BoundShortcut)

namespace owl {
namespace {

// The portal as xdg-desktop-portal answers: each call returns a request object, and the result comes
// as that request's Response signal.
class StandInPortal final : public QDBusVirtualObject {
public:
    bool hasShortcuts = true;
    bool userAgrees = true;
    bool bindsWhatIsAsked = true; // else the answer lists no shortcut
    // Every member name in order of arrival, recorded before it is looked at, so refused and
    // unhandled calls are listed too.
    QStringList calls;
    // The preferred_trigger of the last shortcut in the latest BindShortcuts call, kept so a test
    // can check how the key was spelled for the portal.
    QString trigger;
    // Set by CreateSession and sent with each press; empty until a session has been created.
    QString session;

    // Answers by member name alone, without checking the interface. Returning true tells QtDBus
    // the message has been dealt with; false leaves it to send the unknown-method error itself.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        calls << member;
        if (member == "Get") {
            if (!hasShortcuts) {
                connection.send(
                    message.createErrorReply("org.freedesktop.DBus.Error.InvalidArgs", "No such interface"));
            } else {
                // A property read returns its value inside a variant, hence the QDBusVariant
                // within the QVariant. The same unsigned 1 is given whichever property is asked
                // for.
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
            }
            return true;
        }
        // The portal puts the caller's unique bus name into its paths without the colon and with
        // dots replaced, as object paths allow neither: ":1.42" becomes "1_42".
        const QString sender = message.service().mid(1).replace('.', '_');
        if (member == "CreateSession") {
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments()[0]);
            const QString request =
                portalPath + "/request/" + sender + "/" + options["handle_token"].toString();
            session = portalPath + "/session/" + sender + "/" + options["session_handle_token"].toString();
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            // Sent after the method reply on the same connection, so the caller gets the request
            // path before the Response on it. The path is built from the caller's own
            // handle_token, so a caller can work it out and subscribe beforehand.
            respond(connection, request, 0, {{"session_handle", session}});
            return true;
        }
        if (member == "BindShortcuts") {
            // The const matters: QDBusArgument has const overloads of beginArray and
            // beginStructure for reading and non-const ones for writing. Each begin needs its
            // matching end, or the reader is left at the wrong depth.
            const QDBusArgument list = message.arguments()[1].value<QDBusArgument>();
            list.beginArray();
            QList<BoundShortcut> bound;
            while (!list.atEnd()) {
                QString id;
                QVariantMap properties;
                list.beginStructure();
                list >> id >> properties;
                list.endStructure();
                trigger = properties["preferred_trigger"].toString();
                if (bindsWhatIsAsked) {
                    // The description is fixed and does not depend on the trigger asked for; it is
                    // the text the log is expected to repeat after "as".
                    bound.push_back({id, {{"trigger_description", QStringLiteral("Ctrl+Alt+Super+L")}}});
                }
            }
            list.endArray();
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments()[3]);
            const QString request =
                portalPath + "/request/" + sender + "/" + options["handle_token"].toString();
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            // Code 0 means success and 1 means the user cancelled. The shortcuts go out in both
            // cases, so a client has to look at the code and not only at the list.
            respond(connection, request, userAgrees ? 0 : 1, {{"shortcuts", QVariant::fromValue(bound)}});
            return true;
        }
        return false;
    }
    QString introspect(const QString&) const override { return {}; }

    // Plays the desktop reporting a key press. The signal has no destination, so it reaches
    // whoever subscribed to it, and the receiver must compare session and id itself.
    void press(const QDBusConnection& connection, const QString& id) const {
        QDBusMessage signal =
            QDBusMessage::createSignal(portalPath, "org.freedesktop.portal.GlobalShortcuts", "Activated");
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1) << QVariantMap{};
        connection.send(signal);
    }

private:
    static void respond(const QDBusConnection& connection, const QString& request, uint code,
                        const QVariantMap& results) {
        QDBusMessage signal =
            QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
        signal << code << results;
        connection.send(signal);
    }
};

constexpr HotkeyCombo combo{'l', HotkeyModifier::control | HotkeyModifier::option | HotkeyModifier::command};

class PortalBus : public ::testing::Test {
protected:
    // A machine without a usable dbus-daemon skips these tests instead of failing them. The types
    // must be registered before a list of BoundShortcut is first put into a message.
    void SetUp() override {
        QString why;
        if (!bus.start(&why)) {
            GTEST_SKIP() << why.toStdString();
        }
        address = bus.address();
        qDBusRegisterMetaType<BoundShortcut>();
        qDBusRegisterMetaType<QList<BoundShortcut>>();
        app.emplace(QDBusConnection::connectToBus(address, "hotkey-app"));
        ASSERT_TRUE(app->isConnected());
    }
    // Called by the test itself, so that it can also run with no portal on the bus. The portal
    // gets its own connection and thus its own unique name, apart from the app's.
    void startPortal() {
        server.emplace(QDBusConnection::connectToBus(address, "stand-in-portal"));
        ASSERT_TRUE(server->registerService("org.freedesktop.portal.Desktop"));
        ASSERT_TRUE(server->registerVirtualObject(portalPath, &portal));
    }
    // Runs even when SetUp skipped, so either connection may be absent. Qt keeps named connections
    // in a global table, and without the disconnect the next test would be handed the old one
    // under the same name.
    void TearDown() override {
        if (server) {
            server->unregisterObject(portalPath);
            QDBusConnection::disconnectFromBus("stand-in-portal");
        }
        if (app) {
            QDBusConnection::disconnectFromBus("hotkey-app");
        }
    }

    // Declared first and so destroyed last: the daemon outlives the connections and the portal
    // that use it.
    test::PrivateSessionBus bus;
    QString address;
    StandInPortal portal;
    std::optional<QDBusConnection> server;
    std::optional<QDBusConnection> app;
    test::LogRecorder log;
};

TEST_F(PortalBus, BindsThePreferredTriggerAndPressesArriveFromTheDesktop) {
    startPortal();
    PortalHotkeyService service(*app, "Ctrl+Alt+Super+L");
    int presses = 0;
    service.installHandler([&] { ++presses; });
    // The status comes back before the desktop has agreed; the binding itself arrives later as a
    // signal, hence the wait on the log.
    EXPECT_EQ(service.registerKey(combo), HotkeyStatus::registered);
    ASSERT_TRUE(test::processUntil([&] {
        return log.contains("hotkey: the desktop bound Ctrl+Alt+Super+L as Ctrl+Alt+Super+L");
    })) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(portal.trigger, "CTRL+ALT+LOGO+l");
    EXPECT_TRUE(service.bound());
    EXPECT_EQ(portal.calls, (QStringList{"Get", "CreateSession", "BindShortcuts"}));

    // Signals from one connection arrive in order, so once the second press has been counted the
    // first, with the foreign id, has already been delivered.
    portal.press(*server, "something-else");
    portal.press(*server, "toggle");
    ASSERT_TRUE(test::processUntil([&] { return presses == 1; }));
    // The condition is never met, so this just keeps events running for a while, giving a wrongly
    // counted extra press time to show up.
    test::processUntil([] { return false; }, 100);
    EXPECT_EQ(presses, 1) << "only our shortcut in our session counts";
    EXPECT_EQ(service.registerKey(combo), HotkeyStatus::registered) << "asked once per process";
    EXPECT_EQ(portal.calls.size(), 3);
}

// The portal agreed but its answer leaves the shortcut out: nothing is bound, and the log says so.
TEST_F(PortalBus, AnAnswerWithoutTheShortcutIsNoBinding) {
    portal.bindsWhatIsAsked = false;
    startPortal();
    PortalHotkeyService service(*app, "Ctrl+Alt+Super+L");
    EXPECT_EQ(service.registerKey(combo), HotkeyStatus::registered);
    EXPECT_TRUE(test::processUntil([&] {
        return log.contains("hotkey: the desktop bound no shortcut for Ctrl+Alt+Super+L");
    })) << ::testing::PrintToString(log.lines());
    EXPECT_FALSE(log.contains("hotkey: the desktop bound Ctrl+Alt+Super+L"));
    EXPECT_FALSE(service.bound()) << "the menu, setup and notices no longer name it";
}

// The user's refusal comes as a Response with code 1, after registerKey has already returned
// registered, so bound() is what tells the two outcomes apart.
TEST_F(PortalBus, ADeclinedShortcutIsLoggedAsSuch) {
    portal.userAgrees = false;
    startPortal();
    PortalHotkeyService service(*app, "Ctrl+Alt+Super+L");
    EXPECT_EQ(service.registerKey(combo), HotkeyStatus::registered);
    EXPECT_TRUE(test::processUntil([&] {
        return log.contains("hotkey: the desktop declined Ctrl+Alt+Super+L");
    })) << ::testing::PrintToString(log.lines());
    EXPECT_FALSE(service.bound());
}

// A portal the bus starts on the first call is no missing portal: it is asked.
TEST(PortalHotkey, APortalTheBusCanStartIsAsked) {
    QTemporaryDir services;
    QFile file(services.filePath("org.freedesktop.portal.Desktop.service"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bus knows the name and can try to start it, but /bin/false exits at once without ever
    // claiming it, so the call fails.
    file.write("[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=/bin/false\n");
    file.close();
    test::PrivateSessionBus bus;
    QString why;
    if (!bus.start(&why, services.path())) {
        GTEST_SKIP() << why.toStdString();
    }
    test::LogRecorder log;
    {
        QDBusConnection app = QDBusConnection::connectToBus(bus.address(), "activating-app");
        ASSERT_TRUE(app.isConnected());
        PortalHotkeyService service(app, "Ctrl+Alt+Super+L");
        EXPECT_EQ(service.registerKey(combo), HotkeyStatus::noService);
    }
    QDBusConnection::disconnectFromBus("activating-app");
    // The reason in brackets is the proof that the portal was called: a name that is neither owned
    // nor startable gives "no desktop portal" instead, as the next test shows.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"hotkey: no global shortcut service on this desktop "
                                                     "(the desktop portal has no global shortcuts)"}))
        << "asked, and this one failed to start";
}

TEST_F(PortalBus, NoPortalOrNoShortcutsInItMeansNoService) {
    {
        PortalHotkeyService service(*app, "Ctrl+Alt+Super+L");
        EXPECT_EQ(service.registerKey(combo), HotkeyStatus::noService);
        EXPECT_EQ(service.registerKey(combo), HotkeyStatus::noService);
        EXPECT_EQ(log.lines(), (std::vector<std::string>{
                                   "hotkey: no global shortcut service on this desktop (no desktop portal)"}))
            << "said once, however often it is retried";
    }
    portal.hasShortcuts = false;
    startPortal();
    // A fresh service, since the first has already had its say. The log still holds the earlier
    // line, so this checks for one line and not the whole list.
    PortalHotkeyService service(*app, "Ctrl+Alt+Super+L");
    EXPECT_EQ(service.registerKey(combo), HotkeyStatus::noService);
    EXPECT_TRUE(log.contains(
        "hotkey: no global shortcut service on this desktop (the desktop portal has no global shortcuts)"));
}

} // namespace
} // namespace owl
