/*
 * Checks the path of a connection report from the network monitor over the main loop to the
 * handler. The fake network sends reports on request, and the fake loop holds them until it is
 * drained, so a test can step in between. The last test covers the separate choice of when a
 * report deserves a log line.
 */
#include "system/NetworkWatch.h"
#include "tests/support/FakeLoop.h"
#include "tests/support/FakeNetwork.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

using test::FakeLoop;
using test::FakeNetwork;

TEST(NetworkWatch, ReportsReachTheHandlerOnTheMainLoopInOrder) {
    FakeNetwork network;
    FakeLoop loop;
    std::vector<bool> seen;
    NetworkWatch watch(network, loop, [&](bool online) { seen.push_back(online); });
    EXPECT_TRUE(watch.running());
    EXPECT_EQ(network.made, 1);

    network.report(true);
    network.report(false);
    // A repeated value is delivered as well; the watch does not merge reports.
    network.report(false);
    EXPECT_TRUE(seen.empty()) << "reports must wait for the main loop";
    loop.drain();
    EXPECT_EQ(seen, (std::vector<bool>{true, false, false}));
}

TEST(NetworkWatch, ReleaseCancelsAndDropsReportsOnTheirWay) {
    FakeNetwork network;
    FakeLoop loop;
    int calls = 0;
    {
        NetworkWatch watch(network, loop, [&](bool) { ++calls; });
        // This report is already queued when the watch goes away, and draining the loop later must
        // not call the handler.
        network.report(true);
    }
    EXPECT_TRUE(network.cancelled);
    loop.drain();
    // A late report from the monitor itself must be ignored too.
    network.report(false);
    loop.drain();
    EXPECT_EQ(calls, 0);
}

TEST(NetworkWatch, AMonitorThatCannotRunIsLogged) {
    test::LogRecorder log;
    FakeLoop loop;
    FakeNetwork none;
    none.available = false;
    NetworkWatch without(none, loop, [](bool) {});
    EXPECT_FALSE(without.running());

    FakeNetwork refusing;
    refusing.startSucceeds = false;
    NetworkWatch refused(refusing, loop, [](bool) {});
    EXPECT_FALSE(refused.running());

    // The two causes have different messages: no monitor exists, or one exists and its start
    // failed.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "network: no network monitor on this system; the offline guard cannot fire",
                  "network: the network monitor could not start; the offline guard cannot fire"}));
}

TEST(NetworkWatch, LogLineForFirstReportsAndChanges) {
    // What a handler keeping the last value logs for a run of reports.
    std::optional<bool> online;
    std::vector<std::string> logged;
    // Only the first report and the two changes give a line, so five reports make three.
    for (bool report : {true, true, false, false, true}) {
        if (auto line = networkLogLine(online, report)) {
            logged.push_back(*line);
        }
        online = report;
    }
    EXPECT_EQ(logged, (std::vector<std::string>{"network: online", "network: offline", "network: online"}));
    EXPECT_EQ(networkLogLine(std::nullopt, false), "network: offline");
}

} // namespace
} // namespace owl
