/*
 * Checks the watch that reports whether the machine has a default route, using iproute2's ip tool
 * as the independent witness. The first tests run the watch in this process: its first report,
 * cancelling, and a second start. The last one needs root: it builds a private network namespace,
 * runs a probe program inside it that appends each report to a file, changes the route step by
 * step and compares the whole file after each step. Tests that need ip skip themselves where it is
 * missing.
 */
#include "linux/RtnetlinkRouteWatch.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <sstream>

namespace owl {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::eventually;
using test::TempDir;

// Tries fixed places instead of PATH, which often lacks the sbin folders for ordinary users. An
// empty result means not installed, and the tests that need the tool check for it first.
std::string ipTool() {
    for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
        if (::access(path, X_OK) == 0) {
            return path;
        }
    }
    return {};
}

// Returns the exit status, or -1 when the tool has not ended within 10 seconds, so comparing with
// 0 catches both kinds of failure.
int ip(const std::vector<std::string>& arguments) {
    ChildProcess child(ipTool(), arguments, {});
    return child.wait(10s).value_or(-1);
}

// Whether the main routing tables of this namespace have a default route, by iproute2's account.
bool ipSeesDefaultRoute() {
    for (const char* family : {"-4", "-6"}) {
        TempDir dir;
        const std::string out = dir / "routes";
        // The tool and the output file reach the shell as $0 and $1 and are not pasted into the
        // script, so their paths need no escaping. Only the family, from the fixed list above, is
        // pasted in.
        ChildProcess child(
            "/bin/sh",
            {"-c", "exec \"$0\" " + std::string(family) + " route show default >\"$1\"", ipTool(), out}, {});
        // A family that cannot be queried counts as having no route, and the other one is still
        // tried.
        if (child.wait(10s) != 0) {
            continue;
        }
        if (test::readFile(out).find("default") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The last line break adds no empty entry: "offline\nonline\n" gives two lines.
std::vector<std::string> lines(const std::string& path) {
    std::istringstream in(test::readFile(path));
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

TEST(RouteWatch, ThisMachineFirstReportMatchesTheRoutingTable) {
    if (ipTool().empty()) {
        GTEST_SKIP() << "iproute2 is not installed (scripts/deps.sh installs it)";
    }
    // Guards reports, which the watch's callback fills while this thread polls it.
    std::mutex mutex;
    std::vector<bool> reports;
    RtnetlinkRouteWatch watch;
    ASSERT_TRUE(watch.start([&](bool online) {
        std::lock_guard lock(mutex);
        reports.push_back(online);
    }));
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return !reports.empty();
    }));
    // Cancelled before the lock is taken: a report under way needs the mutex, and a cancel that
    // waited for it while this thread held the mutex would hang.
    watch.cancel();
    std::lock_guard lock(mutex);
    EXPECT_EQ(reports.front(), ipSeesDefaultRoute());
    EXPECT_EQ(hasDefaultRoute(), ipSeesDefaultRoute());
}

TEST(RouteWatch, CancelStopsReports) {
    std::atomic<int> calls = 0;
    RtnetlinkRouteWatch watch;
    ASSERT_TRUE(watch.start([&](bool) { ++calls; }));
    ASSERT_TRUE(eventually([&] { return calls > 0; }));
    watch.cancel();
    // Taken after the first cancel. The second one must be harmless, and the count must stay where
    // it was.
    const int seen = calls;
    watch.cancel();
    EXPECT_EQ(calls, seen);
}

TEST(RouteWatch, StartsOnce) {
    RtnetlinkRouteWatch watch;
    ASSERT_TRUE(watch.start([](bool) {}));
    EXPECT_FALSE(watch.start([](bool) {}));
}

// A private network namespace with a veth pair, both ends inside, removed when the test ends.
class Namespace {
public:
    // The process id keeps parallel runs apart. The deletion first clears a leftover of the same
    // name; it normally fails because there is none, so its result is ignored.
    Namespace() : name_("owl-watch-" + std::to_string(::getpid())) {
        ip({"netns", "del", name_});
        created_ = ip({"netns", "add", name_}) == 0;
    }
    ~Namespace() {
        if (created_) {
            ip({"netns", "del", name_});
        }
    }
    bool created() const { return created_; }
    const std::string& name() const { return name_; }
    // Runs "ip -n NAME args...".
    int operator()(std::vector<std::string> arguments) const {
        // Turns {"link", "set", ...} into "ip -n NAME link set ...", so the command acts inside
        // the namespace.
        arguments.insert(arguments.begin(), {"-n", name_});
        return ip(arguments);
    }

private:
    std::string name_;
    bool created_ = false;
};

TEST(RouteWatch, FollowsTheDefaultRouteInANetworkNamespace) {
    if (ipTool().empty()) {
        GTEST_SKIP() << "iproute2 is not installed (scripts/deps.sh installs it)";
    }
    if (::geteuid() != 0) {
        GTEST_SKIP() << "network namespaces need root; run the tests as root to follow a real route";
    }
    Namespace ns;
    if (!ns.created()) {
        GTEST_SKIP() << "network namespaces are not permitted here (ip netns add failed)";
    }
    ASSERT_EQ(ns({"link", "add", "owl0", "type", "veth", "peer", "name", "owl1"}), 0);
    ASSERT_EQ(ns({"addr", "add", "10.77.0.2/24", "dev", "owl0"}), 0);
    ASSERT_EQ(ns({"addr", "add", "10.77.0.1/24", "dev", "owl1"}), 0);
    ASSERT_EQ(ns({"link", "set", "owl1", "up"}), 0);
    ASSERT_EQ(ns({"link", "set", "owl0", "up"}), 0);

    TempDir dir;
    const std::string reports = dir / "reports";
    // The watch has to run inside the namespace, which "ip netns exec" does for a separate
    // program; in this process it would follow the host's routes.
    ChildProcess probe(ipTool(), {"netns", "exec", ns.name(), OWL_ROUTE_WATCH_PROBE, reports}, {});
    // Compares the complete list, so a repeated or an extra report fails as surely as a missing
    // one. Waiting after each step also keeps two quick changes from being seen as one.
    auto saw = [&](std::vector<std::string> expected) {
        return eventually([&] { return lines(reports) == expected; }, 10s);
    };

    ASSERT_TRUE(saw({"offline"}));
    ASSERT_EQ(ns({"route", "add", "default", "via", "10.77.0.1", "dev", "owl0"}), 0);
    ASSERT_TRUE(saw({"offline", "online"})) << test::readFile(reports);
    ASSERT_EQ(ns({"route", "del", "default"}), 0);
    ASSERT_TRUE(saw({"offline", "online", "offline"})) << test::readFile(reports);
    ASSERT_EQ(ns({"route", "add", "default", "via", "10.77.0.1", "dev", "owl0"}), 0);
    ASSERT_TRUE(saw({"offline", "online", "offline", "online"})) << test::readFile(reports);
    // Taking the link down drops the route without a route message of its own.
    ASSERT_EQ(ns({"link", "set", "owl0", "down"}), 0);
    ASSERT_TRUE(saw({"offline", "online", "offline", "online", "offline"})) << test::readFile(reports);
}

} // namespace
} // namespace owl
