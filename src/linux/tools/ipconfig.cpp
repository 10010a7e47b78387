// ipconfig getoption INTERFACE router: prints the interface's IPv4 default gateway, or nothing when
// it has none. "en0" stands for the Wi-Fi interface, as it does on a notebook Mac.
#include "linux/DefaultGateway.h"
#include "linux/HelperSettings.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4 || std::strcmp(argv[1], "getoption") != 0) {
        std::fprintf(stderr, "usage: ipconfig getoption INTERFACE router\n");
        return 64;
    }
    if (std::strcmp(argv[3], "router") != 0) {
        std::fprintf(stderr, "ipconfig: only the router option is known here\n");
        return 1;
    }
    const std::string root = owl::helperSettings(owl::processEnv).hostRoot;
    if (!std::ifstream(root + "/proc/net/route")) {
        std::fprintf(stderr, "ipconfig: cannot read the routing table\n");
        return 1;
    }
    const auto interface = owl::interfaceFor(root, argv[2]);
    if (!interface) {
        return 0;
    }
    if (const auto router = owl::defaultGateway(root, *interface)) {
        std::printf("%s\n", router->c_str());
    }
    return 0;
}
