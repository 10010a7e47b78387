/*
 * Checks how the router address decides whether the Mac is on a hotspot, with three answers: yes,
 * no, or nothing when it cannot be known. The text is judged first, then the exit status with it,
 * and last a fake ipconfig script run through the tool table.
 */
#include "system/Hotspot.h"

#include "system/ToolTable.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace owl {
namespace {

TEST(Hotspot, RouterAnswers) {
    struct Case {
        const char* text;
        std::optional<bool> hotspot;
    };
    const Case cases[] = {
        {"172.20.10.1", true},   {"172.20.10.1\n", true}, {"  \t172.20.10.1\r\n", true},
        {"172.20.10.12", false}, {"172.20.10.10", false}, {"192.168.1.1", false},
        {"172.20.10", false},    {"", std::nullopt},      {" \n\t", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isHotspotRouter(c.text), c.hotspot) << '"' << c.text << '"';
    }
}

TEST(Hotspot, OnlyAQueryThatSucceededCounts) {
    EXPECT_EQ(hotspotFromQuery(0, "172.20.10.1"), true);
    EXPECT_EQ(hotspotFromQuery(0, "10.0.0.1"), false);
    EXPECT_EQ(hotspotFromQuery(0, ""), std::nullopt);
    // The address matches, yet a failed query leaves the answer unknown.
    EXPECT_EQ(hotspotFromQuery(1, "172.20.10.1"), std::nullopt);
    EXPECT_EQ(hotspotFromQuery(-1, ""), std::nullopt);
}

TEST(Hotspot, AsksTheRouterOfEn0) {
    test::TempDir dir;
    const std::string ipconfig = dir / "ipconfig";
    // Other arguments make the script exit with 2, so a true answer also proves the exact query.
    test::writeFile(ipconfig,
                    "#!/bin/sh\n[ \"$*\" = 'getoption en0 router' ] || exit 2\necho ' 172.20.10.1'\n");
    ::chmod(ipconfig.c_str(), 0755);
    ToolTable tools;
    tools.paths = {{"ipconfig", ipconfig}};
    EXPECT_EQ(hotspotActive(tools), true);
    tools.paths["ipconfig"] = dir / "missing";
    EXPECT_EQ(hotspotActive(tools), std::nullopt) << "a query that cannot start says nothing";
}

} // namespace
} // namespace owl
