/*
 * Runs the path monitor against the machine's real network state and compares its first report
 * with what hasDefaultRoute says. No event loop runs by itself here: each test creates the shared
 * application, starts a monitor and then pumps events, which is when reports can arrive.
 */
#include "qt/QtNetwork.h"
#include "linux/RtnetlinkRouteWatch.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <vector>

namespace owl {
namespace {

QCoreApplication& application() {
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does;
    // being static, one instance serves all tests.
    static int argc = 1;
    static char name[] = "network_qt_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

template <typename Predicate>
bool processEventsUntil(Predicate predicate, int milliseconds = 10000) {
    QDeadlineTimer deadline(milliseconds);
    while (!predicate() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Asked once more, so a condition met in the last pass still counts after the deadline.
    return predicate();
}

TEST(QtNetwork, FirstReportTellsWhetherTheMachineHasARoute) {
    application();
    test::LogRecorder log;
    QtNetwork network;
    auto monitor = network.pathMonitor();
    ASSERT_TRUE(monitor);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("network: ", 0), 0u) << log.lines()[0];

    std::vector<bool> reports;
    ASSERT_TRUE(monitor->start([&](bool usable) { reports.push_back(usable); }));
    EXPECT_TRUE(reports.empty()) << "the first report comes after the start returns";
    ASSERT_TRUE(processEventsUntil([&] { return !reports.empty(); })) << log.lines()[0];
    // An empty result means the routes could not be read, which differs from having no default
    // route.
    const auto route = hasDefaultRoute();
    ASSERT_TRUE(route);
    EXPECT_EQ(reports.front(), *route) << log.lines()[0];
}

TEST(QtNetwork, CancelledBeforeTheFirstReport) {
    application();
    QtNetwork network;
    auto monitor = network.pathMonitor();
    ASSERT_TRUE(monitor);
    int calls = 0;
    ASSERT_TRUE(monitor->start([&](bool) { ++calls; }));
    // No events have been pumped since the start, so the first report is still outstanding.
    monitor->cancel();
    QDeadlineTimer deadline(300);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace owl
