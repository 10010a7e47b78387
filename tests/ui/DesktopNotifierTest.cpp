// Desktop notifications against a stand-in notification server on a private session bus.
#include "qt/DesktopNotifier.h"
#include "qt/QtNoticePanel.h"
#include "tests/support/LogRecorder.h"
#include "tests/ui/PrivateSessionBus.h"
#include "tests/ui/QtTestEnvironment.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <optional>

namespace owl {
namespace {

// org.freedesktop.Notifications as a server would answer it: records each Notify and returns ids.
class StandInServer final : public QDBusVirtualObject {
public:
    // One entry per Notify, in order of arrival. The tests read its arguments by place: 0 sender,
    // 1 id to replace, 2 sender's icon, 3 title, 4 text, 6 hints, 7 time on screen.
    QList<QList<QVariant>> calls;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("Notify")) {
            return false;
        }
        // Recorded before the reply is built, as the id counts this call too: the first
        // notification gets 41, the second 42. The tests rely on these numbers.
        calls.push_back(message.arguments());
        connection.send(message.createReply(QVariant::fromValue(quint32(40 + calls.size()))));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

// A private dbus-daemon for the test's life, and the server's and the app's connections to it.
class PrivateBus : public ::testing::Test {
protected:
    // The server owns its name and object before the app connects, so a test's first notification
    // already finds it. Where no bus can be started the test is skipped, not failed.
    void SetUp() override {
        QString why;
        if (!bus.start(&why)) {
            GTEST_SKIP() << why.toStdString();
        }
        const QString& address = bus.address();
        server.emplace(QDBusConnection::connectToBus(address, "stand-in"));
        ASSERT_TRUE(server->isConnected());
        ASSERT_TRUE(server->registerService("org.freedesktop.Notifications"));
        ASSERT_TRUE(server->registerVirtualObject("/org/freedesktop/Notifications", &standIn));
        app.emplace(QDBusConnection::connectToBus(address, "app"));
        ASSERT_TRUE(app->isConnected());
    }
    // Each connection is checked first, since a skipped SetUp leaves both empty. The names are
    // given up so that the next test connects to its own bus and is not handed these connections
    // again.
    void TearDown() override {
        if (server) {
            server->unregisterObject("/org/freedesktop/Notifications");
            QDBusConnection::disconnectFromBus("stand-in");
        }
        if (app) {
            QDBusConnection::disconnectFromBus("app");
        }
    }

    test::PrivateSessionBus bus;
    StandInServer standIn;
    std::optional<QDBusConnection> server;
    std::optional<QDBusConnection> app;
};

TEST_F(PrivateBus, NoticeGoesOutWithItsTitleTextAndIconAndReplacesTheLastOne) {
    DesktopNotifier notifier(*app, "file:///run/owl/app-icon.png", "file:///run/owl/notice-icon.png");
    notifier.notify("Awake with the lid closed", "Close it. Your agents keep running.");
    ASSERT_TRUE(test::processUntil([&] { return standIn.calls.size() == 1; }));
    const QList<QVariant>& first = standIn.calls[0];
    ASSERT_EQ(first.size(), 8);
    EXPECT_EQ(first[0].toString(), "Owlstay");
    EXPECT_EQ(first[1].toUInt(), 0u) << "a first notification replaces nothing";
    EXPECT_EQ(first[2].toString(), "file:///run/owl/app-icon.png") << "the app's own picture as the sender";
    const QVariantMap hints = qdbus_cast<QVariantMap>(first[6]);
    EXPECT_EQ(hints["desktop-entry"].toString(), "app.owlstay");
    EXPECT_EQ(hints["image-path"].toString(), "file:///run/owl/notice-icon.png");
    EXPECT_EQ(first[3].toString(), "Awake with the lid closed");
    EXPECT_EQ(first[4].toString(), "Close it. Your agents keep running.");
    // -1 leaves it to the server how long the notification stays.
    EXPECT_EQ(first[7].toInt(), -1);

    // Let the first answer arrive, then the next notice replaces the first, as on screen.
    test::processUntil([] { return false; }, 200);
    notifier.notify("Sleeps when the lid closes", "Back to normal.");
    ASSERT_TRUE(test::processUntil([&] { return standIn.calls.size() == 2; }));
    // 41 is the id the server gave the first notice. The app knows it only from the reply, hence
    // the wait before the second notice; sent sooner, it would have no id to replace.
    EXPECT_EQ(standIn.calls[1][1].toUInt(), 41u);
}

// Plasma keeps an expired notification in its history and shows no pop-up for one replacing it: a
// notification the server closed, or one sent longer ago than it stays on screen, is replaced by none.
TEST_F(PrivateBus, ANotificationClosedOrOldIsNotReplaced) {
    // The last argument is how long a notification counts as being on screen. At 600 ms the short
    // waits below stay within it and the 800 ms one goes past it.
    DesktopNotifier notifier(*app, "owlstay", "moon", "sun", std::chrono::milliseconds(600));
    notifier.notify("Awake with the lid closed", "first");
    ASSERT_TRUE(test::processUntil([&] { return standIn.calls.size() == 1; }));
    // The reply carrying id 41 has to reach the app before the signal that names 41, or the app
    // could not tell that its own notification was closed.
    test::processUntil([] { return false; }, 100);
    QDBusMessage closed = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                     "org.freedesktop.Notifications", "NotificationClosed");
    // The id comes first, then the reason, where 1 stands for expired.
    closed << quint32(41) << quint32(1);
    ASSERT_TRUE(server->send(closed));
    // The signal has no reply to wait for, so this gives it time to arrive before the next notice
    // looks at the id.
    test::processUntil([] { return false; }, 200);
    notifier.notify("Sleeps when the lid closes", "second");
    ASSERT_TRUE(test::processUntil([&] { return standIn.calls.size() == 2; }));
    EXPECT_EQ(standIn.calls[1][1].toUInt(), 0u) << "the server closed the first";

    test::processUntil([] { return false; }, 100);
    notifier.notify("Awake with the lid closed", "third, at once");
    ASSERT_TRUE(test::processUntil([&] { return standIn.calls.size() == 3; }));
    // 40 plus two recorded calls. About 100 ms have passed since the second notice, well under the
    // 600, and no close came for it, so the third replaces it.
    EXPECT_EQ(standIn.calls[2][1].toUInt(), 42u) << "the second is still on screen";

    // Longer than the 600 ms, with no close signal sent: this time age alone has to make the app
    // drop the third notice's id, 43.
    test::processUntil([] { return false; }, 800);
    notifier.notify("Sleeps when the lid closes", "fourth, later");
    ASSERT_TRUE(test::processUntil([&] { return standIn.calls.size() == 4; }));
    EXPECT_EQ(standIn.calls[3][1].toUInt(), 0u) << "the third has left the screen";
}

// Each notification carries the notice's own picture: the sun for a notice while awake, else the moon.
TEST_F(PrivateBus, TheSunGoesWithAnAwakeNoticeAndTheMoonWithTheRest) {
    DesktopNotifier notifier(*app, "app.owlstay", "file:///run/owl/notice-icon.png",
                             "file:///run/owl/notice-sun.png");
    // The panel passes its notices on to the notifier while this function answers true, so the
    // pictures are checked through the panel and not by calling notify directly.
    QtNoticePanel panel(&notifier, [] { return true; });
    panel.open(Notice{"Awake with the lid closed", "Close it.", true, 200, std::nullopt, false},
               Rect{0, 0, 200, 64}, 0);
    panel.open(Notice{"Sleeps when the lid closes", "Back to normal.", false, 200, std::nullopt, false},
               Rect{0, 0, 200, 64}, 0);
    // Messages from one connection arrive in the order they were sent, so call 0 is the first
    // notice opened and call 1 the second.
    ASSERT_TRUE(test::processUntil([&] { return standIn.calls.size() == 2; }));
    const auto image = [&](int call) {
        return qdbus_cast<QVariantMap>(standIn.calls[call][6])["image-path"].toString().toStdString();
    };
    EXPECT_EQ(image(0), "file:///run/owl/notice-sun.png");
    EXPECT_EQ(image(1), "file:///run/owl/notice-icon.png");
}

TEST_F(PrivateBus, TheSettingSendsNoticesToTheDesktopAsWellAsOnScreen) {
    DesktopNotifier notifier(*app, "app.owlstay", "dialog-information");
    bool wanted = false;
    // wanted is captured by reference and changed after the panel is built, so the test passes
    // only if the panel asks again for a later notice and does not keep the first answer.
    QtNoticePanel panel(&notifier, [&] { return wanted; });
    panel.open(Notice{"Owlstay lives here", "Click it.", false, 200, std::nullopt, false},
               Rect{0, 0, 200, 64}, 0);
    // Time for a notification sent by mistake to reach the server, so that the empty list means
    // none was sent.
    test::processUntil([] { return false; }, 300);
    EXPECT_TRUE(standIn.calls.empty()) << "off by default: the notice is on screen only";

    wanted = true;
    const auto id =
        panel.open(Notice{"Copied", "Paste it.", true, 200, std::nullopt, false}, Rect{0, 0, 200, 64}, 0);
    ASSERT_TRUE(test::processUntil([&] { return standIn.calls.size() == 1; }));
    EXPECT_EQ(standIn.calls[0][3].toString(), "Copied");
    EXPECT_NE(panel.window(id), nullptr) << "and still on screen";
}

TEST_F(PrivateBus, NoServerIsLoggedAndNothingElse) {
    // With the name given up nobody on this bus answers to it, so the call fails while the app's
    // own connection stays up.
    server->unregisterService("org.freedesktop.Notifications");
    test::LogRecorder log;
    DesktopNotifier notifier(*app, "app.owlstay", "dialog-information");
    notifier.notify("Welcome back", "Lid closed 2h.");
    ASSERT_TRUE(test::processUntil([&] { return !log.lines().empty(); }));
    // rfind from position 0 tests how the line begins. The text in the brackets is left out of the
    // comparison, so its wording may differ.
    EXPECT_EQ(
        log.lines().front().rfind("notification: the desktop's notification service did not answer (", 0), 0u)
        << log.lines().front();
}

} // namespace
} // namespace owl
