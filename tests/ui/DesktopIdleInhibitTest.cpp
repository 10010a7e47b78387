// Keeping the screen on through the desktop portal and org.freedesktop.ScreenSaver, against stand-ins on a
// private session bus, and the order the app tries them in.
#include "qt/DesktopIdleInhibit.h"
#include "linux/ScreenKeepers.h"
#include "tests/support/FakeScreenWay.h"
#include "tests/support/LogRecorder.h"
#include "tests/ui/PrivateSessionBus.h"
#include "tests/ui/QtTestEnvironment.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <optional>

namespace owl {
namespace {

// Runs the app's ways of keeping the screen on over a private session bus with two connections,
// one playing the desktop's services and one the app. The fixture starts the bus and connects the
// app; a test then starts the services it wants, and these record what they are asked. Calls and
// replies are asynchronous, so the tests run the event loop until an answer or a recorded call
// appears. Some tests take a single way directly, others hand an ordered list to ScreenKeepers and
// look at which one took.
const QString portalPath = "/org/freedesktop/portal/desktop";

// xdg-desktop-portal's Inhibit: the request object comes back at once, the backend's verdict as its
// Response; Close on the request lets go.
class StandInPortal final : public QDBusVirtualObject {
public:
    // Sent as the verdict in Response: 0 grants the request, any other value refuses it. It is
    // read while Inhibit is handled, so a test sets it before taking the way.
    uint response = 0;
    QList<QVariant> inhibit; // the last Inhibit's arguments
    QStringList closed;      // requests closed

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == "Inhibit") {
            inhibit = message.arguments();
            // The options are a map of variants, which Qt delivers as a QDBusArgument still to be
            // unpacked; qdbus_cast does that.
            const QVariantMap options = qdbus_cast<QVariantMap>(inhibit[2]);
            // The path follows the portal's rule: the caller's unique name without its colon, dots
            // as underscores, then its token. A caller :1.5 with token t gets
            // /org/freedesktop/portal/desktop/request/1_5/t, which it can work out before the call
            // and so listen there in time.
            const QString request = portalPath + "/request/" + message.service().mid(1).replace('.', '_') +
                                    "/" + options["handle_token"].toString();
            // The reply goes out before the signal, so the caller holds the request's path when
            // the verdict on it arrives.
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            QDBusMessage signal =
                QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
            signal << response << QVariantMap{};
            connection.send(signal);
            return true;
        }
        if (message.member() == "Close") {
            // Close is called on the request object itself, so the message's path tells which
            // request was let go.
            closed << message.path();
            connection.send(message.createReply());
            return true;
        }
        // Tells Qt the call was not handled, and Qt answers the caller with an error.
        return false;
    }
    QString introspect(const QString&) const override { return {}; }
};

// KDE's and GNOME's org.freedesktop.ScreenSaver: a cookie per Inhibit, handed back by UnInhibit.
class StandInScreenSaver final : public QDBusVirtualObject {
public:
    QList<QVariant> inhibit;
    QList<uint> unInhibited;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == "Inhibit") {
            inhibit = message.arguments();
            // The cookie is an unsigned 32-bit value on the bus; a plain 7 would go out as a
            // signed one. It is the same for each Inhibit, so the tests can expect 7 back.
            connection.send(message.createReply(QVariant::fromValue(uint(7))));
            return true;
        }
        if (message.member() == "UnInhibit") {
            unInhibited << message.arguments()[0].toUInt();
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
    QString introspect(const QString&) const override { return {}; }
};

// One test's bus, services and app connection. The connections are optional because a
// QDBusConnection cannot be made empty, and TearDown also runs after a SetUp that skipped before
// connecting.
class DesktopIdle : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        if (!bus.start(&why)) {
            GTEST_SKIP() << why.toStdString();
        }
        // Qt keeps connections by name for the whole process, so two names give two separate peers
        // on the bus. TearDown has to give the names up: connecting again under a name still in
        // use returns the old connection, which belongs to the previous test's bus.
        app.emplace(QDBusConnection::connectToBus(bus.address(), "idle-app"));
        ASSERT_TRUE(app->isConnected());
    }
    void TearDown() override {
        if (desktop) {
            QDBusConnection::disconnectFromBus("idle-desktop");
        }
        if (app) {
            QDBusConnection::disconnectFromBus("idle-app");
        }
    }
    // Connects the services' side on first use and shares that connection between both services,
    // so a test that starts neither leaves only the app connected.
    QDBusConnection& serve() {
        if (!desktop) {
            desktop.emplace(QDBusConnection::connectToBus(bus.address(), "idle-desktop"));
        }
        return *desktop;
    }
    void startPortal() {
        ASSERT_TRUE(serve().registerService("org.freedesktop.portal.Desktop"));
        // SubPath makes the portal answer for the paths below its own as well; without it a Close
        // sent to .../request/... would not reach handleMessage.
        ASSERT_TRUE(serve().registerVirtualObject(portalPath, &portal, QDBusConnection::SubPath));
    }
    void startScreenSaver() {
        ASSERT_TRUE(serve().registerService("org.freedesktop.ScreenSaver"));
        ASSERT_TRUE(serve().registerVirtualObject("/org/freedesktop/ScreenSaver", &screenSaver));
    }
    // Takes way and runs events until it answers.
    static std::optional<std::pair<bool, std::string>> takeAndWait(ScreenWay& way) {
        // Stays empty when no answer came, so callers assert that it is there before they read it.
        std::optional<std::pair<bool, std::string>> answer;
        way.take([&](bool took, const std::string& why) { answer.emplace(took, why); });
        test::processUntil([&] { return answer.has_value(); });
        return answer;
    }

    test::PrivateSessionBus bus;
    StandInPortal portal;
    StandInScreenSaver screenSaver;
    std::optional<QDBusConnection> desktop;
    std::optional<QDBusConnection> app;
    test::LogRecorder log;
};

TEST_F(DesktopIdle, ThePortalIsAskedToInhibitIdleWithTheReasonAndItsRequestIsClosedAfter) {
    startPortal();
    PortalIdleInhibit way(*app);
    const auto answer = takeAndWait(way);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->first) << answer->second;
    ASSERT_EQ(portal.inhibit.size(), 3);
    EXPECT_EQ(portal.inhibit[0].toString(), "") << "no window: the app keeps the screen on, not a window";
    EXPECT_EQ(portal.inhibit[1].toUInt(), 8U) << "the idle flag alone";
    EXPECT_EQ(qdbus_cast<QVariantMap>(portal.inhibit[2])["reason"].toString(), "Keeping the screen on");
    // A condition that is never true makes this run events for the full 200 ms. Without the wait,
    // holding() would be checked after the reply alone, before the verdict could have changed it.
    test::processUntil([] { return false; }, 200); // the Response (0) arrives
    EXPECT_TRUE(way.holding());

    way.release();
    // Letting go only sends the Close; it is recorded once the event loop has carried it to the
    // portal.
    ASSERT_TRUE(test::processUntil([&] { return portal.closed.size() == 1; }));
    EXPECT_TRUE(portal.closed[0].startsWith(portalPath + "/request/")) << portal.closed[0].toStdString();
    EXPECT_FALSE(way.holding());
}

TEST_F(DesktopIdle, APortalWhoseBackendCannotInhibitIsNoHold) {
    startPortal();
    portal.response = 2;
    PortalIdleInhibit way(*app);
    const auto answer = takeAndWait(way);
    ASSERT_TRUE(answer);
    // The verdict may come with the answer or at the next look; either way the portal does not hold.
    ASSERT_TRUE(test::processUntil([&] { return !answer->first || !way.holding(); }));
    EXPECT_TRUE(test::processUntil([&] { return portal.closed.size() == 1; }))
        << "the refused request is closed too";
}

TEST_F(DesktopIdle, WithoutAPortalTheScreensaverServiceKeepsItOnAndGetsItsCookieBack) {
    startScreenSaver();
    PortalIdleInhibit portalWay(*app);
    ScreenSaverInhibit saverWay(*app);
    test::FakeScreenWay logind("logind");
    // The list is the order of trying. Nobody owns the portal's name here, so the first way fails
    // and the second takes; logind's empty calls further down show that the search ended there.
    ScreenKeepers keepers({&portalWay, &saverWay, &logind}, {});
    keepers.keepOn(true);
    ASSERT_TRUE(test::processUntil([&] {
        return log.contains("screen: kept on while awake through the desktop's screensaver service "
                            "(org.freedesktop.ScreenSaver)");
    })) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(screenSaver.inhibit, (QList<QVariant>{"Owlstay", "Keeping the screen on"}));
    EXPECT_TRUE(keepers.keepingOn());
    EXPECT_TRUE(logind.calls.empty());

    keepers.keepOn(false);
    ASSERT_TRUE(test::processUntil([&] { return screenSaver.unInhibited.size() == 1; }));
    EXPECT_EQ(screenSaver.unInhibited[0], 7U);
}

// GNOME's and KDE's portals answer success yet keep nothing on: where a screensaver service is, it
// goes first and the portal is never asked.
TEST_F(DesktopIdle, WithBothServicesTheScreensaverServiceTakesAndThePortalIsNotAsked) {
    startPortal();
    startScreenSaver();
    PortalIdleInhibit portalWay(*app);
    ScreenSaverInhibit saverWay(*app);
    // The order comes from desktopScreenWays and is not written out as in the tests around it,
    // because that order is what this test checks. logind is added behind it.
    std::vector<ScreenWay*> ways = desktopScreenWays(portalWay, saverWay);
    test::FakeScreenWay logind("logind");
    ways.push_back(&logind);
    ScreenKeepers keepers(ways, {});
    keepers.keepOn(true);
    ASSERT_TRUE(test::processUntil([&] {
        return log.contains("screen: kept on while awake through the desktop's screensaver service "
                            "(org.freedesktop.ScreenSaver)");
    })) << ::testing::PrintToString(log.lines());
    // Leaves time for a late call to the portal to be recorded; checked at once, the empty list
    // would prove little.
    test::processUntil([] { return false; }, 200);
    EXPECT_TRUE(portal.inhibit.empty());
    EXPECT_TRUE(logind.calls.empty());
}

TEST_F(DesktopIdle, WithNeitherServiceLogindsIdleLockIsTheLastWay) {
    PortalIdleInhibit portalWay(*app);
    ScreenSaverInhibit saverWay(*app);
    test::FakeScreenWay logind("logind");
    ScreenKeepers keepers({&portalWay, &saverWay, &logind}, {});
    keepers.keepOn(true);
    // The two ways before it fail only when the bus has answered that their services do not exist,
    // so logind's turn comes after some events have run.
    ASSERT_TRUE(test::processUntil([&] { return !logind.calls.empty(); }));
    EXPECT_TRUE(keepers.keepingOn());
    EXPECT_TRUE(log.contains("screen: kept on while awake through logind"));
}

// Let go before the service answered: what it then gives is handed straight back, never kept.
TEST_F(DesktopIdle, AHoldGrantedAfterLettingGoIsHandedBack) {
    startPortal();
    startScreenSaver();
    PortalIdleInhibit portalWay(*app);
    ScreenSaverInhibit saverWay(*app);
    bool answered = false;
    portalWay.take([&](bool, const std::string&) { answered = true; });
    saverWay.take([&](bool, const std::string&) { answered = true; });
    // The test has run no events since the two takes, so the services' replies are still to come
    // when both ways are released.
    portalWay.release();
    saverWay.release();
    // Both services grant the hold regardless, and would keep the screen on until told otherwise.
    // The hold is over once the request is closed and the cookie returned.
    ASSERT_TRUE(
        test::processUntil([&] { return portal.closed.size() == 1 && screenSaver.unInhibited.size() == 1; }));
    // A way released before its answer does not call back at all, not even to say that it failed.
    EXPECT_FALSE(answered);
    EXPECT_FALSE(portalWay.holding());
    EXPECT_FALSE(saverWay.holding());
}

} // namespace
} // namespace owl
