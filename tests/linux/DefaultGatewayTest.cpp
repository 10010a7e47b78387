/*
 * Checks how the router of an interface is read from a tree laid out like sys/class/net and
 * proc/net/route. Trees are written into temporary folders and asked twice: in process through
 * functions that take the root, and through the ipconfig tool run as a child with OWL_HOST_ROOT
 * set to the same folder. Both readings must agree on whether the machine is on a hotspot. The
 * last test gives no root and compares the tool with iproute2 on the running machine.
 */
#include "linux/DefaultGateway.h"
#include "system/Hotspot.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SysfsFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::writeTree;

const char* const routeTitles =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// A notebook on a phone's hotspot over Wi-Fi, with a wired port that has two default routes.
std::map<std::string, std::string> hotspotNotebook() {
    // Addresses are hex with the lowest byte first: 010A14AC is AC.14.0A.01 backwards, so
    // 172.20.10.1. The wired port's row with metric 600 stands before the one with 100, so taking
    // the first match would give the wrong gateway. The short "nonsense" row must be passed over
    // without losing the rows after it.
    return {
        {"sys/class/net/enp0s31f6/type", "1\n"},
        {"sys/class/net/lo/type", "772\n"},
        {"sys/class/net/wlp2s0/wireless/.keep", ""},
        {"proc/net/route", std::string(routeTitles) +
                               "enp0s31f6\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                               "enp0s31f6\t00000000\t0201A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                               "enp0s31f6\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
                               "wlp2s0\tnonsense\n"
                               "wlp2s0\t000014AC\t00000000\t0001\t0\t0\t600\t00F0FFFF\t0\t0\t0\n"
                               "wlp2s0\t00000000\t010A14AC\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"},
    };
}

TEST(DefaultGateway, PicksTheInterfacesDefaultRoute) {
    TempDir root;
    writeTree(root.path(), hotspotNotebook());
    EXPECT_EQ(wifiInterface(root.path()), "wlp2s0");
    // en0 stands for whichever interface is the Wi-Fi one; a real interface name stands for
    // itself.
    EXPECT_EQ(interfaceFor(root.path(), "en0"), "wlp2s0");
    EXPECT_EQ(interfaceFor(root.path(), "enp0s31f6"), "enp0s31f6");
    EXPECT_FALSE(interfaceFor(root.path(), "en1"));
    // sys/class/net/../net does exist, so a bare check that the path exists would let this name
    // through.
    EXPECT_FALSE(interfaceFor(root.path(), "../net"));

    EXPECT_EQ(defaultGateway(root.path(), "wlp2s0"), "172.20.10.1");
    // The lower metric wins.
    EXPECT_EQ(defaultGateway(root.path(), "enp0s31f6"), "192.168.1.2");
    // lo exists as an interface but has no row in the table.
    EXPECT_FALSE(defaultGateway(root.path(), "lo"));

    // No wireless folder, so en0 has nothing to stand for, and no route file at all, which must
    // read as no gateway.
    TempDir wired;
    writeTree(wired.path(), {{"sys/class/net/eth0/type", "1\n"}});
    EXPECT_FALSE(wifiInterface(wired.path()));
    EXPECT_FALSE(interfaceFor(wired.path(), "en0"));
    EXPECT_FALSE(defaultGateway(wired.path(), "eth0"));
}

std::pair<std::optional<int>, std::string> runIpconfig(const std::vector<std::string>& arguments,
                                                       const std::optional<std::string>& root) {
    TempDir dir;
    const std::string out = dir / "out";
    // The shell takes the word after its script as $0, here the output file, and the rest as "$@",
    // the tool and its arguments. exec puts the tool in the shell's place, so the status waited
    // for is the tool's own.
    std::vector<std::string> shellArguments = {"-c", "exec \"$@\" >\"$0\" 2>&1", out, OWL_IPCONFIG};
    shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
    test::ChildProcess child(
        "/bin/sh", shellArguments,
        {{"OWL_DRY_SLEEP", root ? std::optional<std::string>("1") : std::nullopt}, {"OWL_HOST_ROOT", root}});
    const auto status = child.wait(10s);
    return {status, test::readFile(out)};
}

TEST(IpconfigTool, AnswersTheRouterOfTheWifiInterface) {
    TempDir root;
    writeTree(root.path(), hotspotNotebook());
    EXPECT_EQ(runIpconfig({"getoption", "en0", "router"}, root.path()),
              std::make_pair(std::optional<int>(0), std::string("172.20.10.1\n")));

    // A table with titles but no routes is still an answer: status 0 and nothing printed. The
    // empty folder below has no table to read and gives status 1.
    TempDir wired;
    writeTree(wired.path(), {{"sys/class/net/eth0/type", "1\n"}, {"proc/net/route", routeTitles}});
    EXPECT_EQ(runIpconfig({"getoption", "en0", "router"}, wired.path()),
              std::make_pair(std::optional<int>(0), std::string()));

    TempDir empty;
    EXPECT_EQ(runIpconfig({"getoption", "en0", "router"}, empty.path()).first, 1);

    // The app's own reading, in process, says what the tool's answer says.
    TempDir home;
    writeTree(home.path(),
              {{"sys/class/net/wlan0/wireless/.keep", ""},
               {"proc/net/route", std::string(routeTitles) +
                                      "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"}});
    for (const auto& [where, expected] :
         {std::pair{root.path(), std::optional<bool>(true)},
          std::pair{home.path(), std::optional<bool>(false)}, std::pair{wired.path(), std::optional<bool>()},
          std::pair{empty.path(), std::optional<bool>()}}) {
        EXPECT_EQ(hotspotFromRoutes(where), expected) << where;
        const auto [status, output] = runIpconfig({"getoption", "en0", "router"}, where);
        // Only the first line is passed on, without its newline. Empty output has no newline, and
        // substr up to npos then leaves it empty.
        EXPECT_EQ(hotspotFromRoutes(where),
                  hotspotFromQuery(status.value_or(-1), output.substr(0, output.find('\n'))))
            << where;
    }
    EXPECT_EQ(runIpconfig({"getoption", "en0", "subnet_mask"}, root.path()).first, 1);
    EXPECT_EQ(runIpconfig({"getoption", "en0"}, root.path()).first, 64);
}

// On this machine, asked for the interface that carries the default route, it names the same
// gateway as iproute2.
TEST(IpconfigTool, ThisMachine) {
    std::istringstream table(test::readFile("/proc/net/route"));
    std::string line, interface;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string name, destination, via, flags;
        fields >> name >> destination >> via >> flags;
        // Flags are hex: bit 1 means the route is up, bit 2 that it goes through a gateway. 0003
        // passes; 0001, a route straight onto the link, does not. The destination is compared
        // first, so stoul is not reached for a row too short to have one.
        if (destination == "00000000" && (std::stoul(flags, nullptr, 16) & 0x3) == 0x3) {
            interface = name;
            break;
        }
    }
    if (interface.empty()) {
        GTEST_SKIP() << "this machine has no IPv4 default route through a gateway";
    }
    TempDir dir;
    const std::string routes = dir / "routes";
    test::ChildProcess ip("/bin/sh",
                          {"-c", "exec ip -4 route show default dev \"$0\" >\"$1\"", interface, routes}, {});
    if (ip.wait(10s) != 0) {
        GTEST_SKIP() << "iproute2 is not installed";
    }
    const std::string listed = test::readFile(routes);
    const auto via = listed.find("via ");
    ASSERT_NE(via, std::string::npos) << listed;
    const std::string gateway = listed.substr(via + 4, listed.find(' ', via + 4) - via - 4);

    const auto [status, output] = runIpconfig({"getoption", interface, "router"}, std::nullopt);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, gateway + "\n");
}

} // namespace
} // namespace owl
