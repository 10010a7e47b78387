/*
 * Checks which program path a tool name resolves to: in the macOS and Linux tables, in those
 * tables overlaid with a folder of scripts, and through the fallback from pmset-read to pmset. The
 * last test turns to file ownership and what the Linux table names when no packaged helper
 * qualifies; it is skipped unless it runs as root.
 */
#include "system/ToolTable.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace owl {
namespace {

TEST(ToolTable, PlatformTablesNameAbsolutePaths) {
    const ToolTable mac = macOSTools();
    EXPECT_EQ(mac.path("pmset"), "/usr/bin/pmset");
    EXPECT_EQ(mac.path("pmset-read"), "/usr/bin/pmset");
    EXPECT_EQ(mac.path("ioreg"), "/usr/sbin/ioreg");
    EXPECT_EQ(mac.path("launchctl"), "/bin/launchctl");
    EXPECT_EQ(mac.adminGroup, "wheel");
    // An unknown name gives an empty path, which run() answers with -1 instead of starting
    // anything.
    EXPECT_EQ(mac.path("nonesuch"), "");

    const ToolTable linux = linuxTools("/opt/Owlstay.app");
    EXPECT_EQ(linux.path("pmset"), "/usr/local/libexec/owlstay/pmset");
    EXPECT_EQ(linux.path("pmset-read"), "/opt/Owlstay.app/Contents/Helpers/pmset");
    EXPECT_EQ(linux.path("ioreg"), "/opt/Owlstay.app/Contents/Helpers/ioreg");
    EXPECT_EQ(linux.path("notifyutil"), "/opt/Owlstay.app/Contents/Helpers/notifyutil");
    EXPECT_EQ(linux.path("sudo"), "/usr/bin/sudo");
    EXPECT_EQ(linux.adminGroup, "root");
    for (const auto& [name, path] : linux.paths) {
        EXPECT_EQ(path.front(), '/') << name;
    }
}

TEST(ToolTable, DryToolsReplaceOnlyToolsPresentAsFiles) {
    test::TempDir dir;
    test::writeFile(dir / "pmset", "#!/bin/sh\n");
    ::mkdir((dir / "sudo").c_str(), 0755); // a folder is not a tool

    const ToolTable table = withDryTools(macOSTools(), dir.path());
    // The regular file replaces the platform's pmset. The folder called sudo and the missing ioreg
    // leave the platform's paths in place.
    EXPECT_EQ(table.path("pmset"), dir / "pmset");
    EXPECT_EQ(table.path("sudo"), "/usr/bin/sudo");
    EXPECT_EQ(table.path("ioreg"), "/usr/sbin/ioreg");
    // An empty folder name means no overlay, so the table comes back with its own paths.
    EXPECT_EQ(withDryTools(macOSTools(), "").path("pmset"), "/usr/bin/pmset");
    // One scripted pmset answers the reading commands as well, on Linux where they are two files.
    EXPECT_EQ(withDryTools(linuxTools("/opt/Owlstay.app"), dir.path()).path("pmset-read"), dir / "pmset");
}

TEST(ToolTable, ReadingPmsetFallsBackToTheSwitchingOne) {
    ToolTable table;
    table.paths = {{"pmset", "/x/pmset"}};
    // The fallback belongs to pmset-read alone: ioreg, just as absent from this table, stays
    // empty.
    EXPECT_EQ(table.path("pmset-read"), "/x/pmset");
    EXPECT_EQ(table.path("ioreg"), "");
}

// A sudoers rule may only name a file that root alone can change, all the way up to "/".
TEST(ToolTable, OnlyARootOwnedPackagedHelperIsNamedForTheSwitch) {
    if (::geteuid() != 0 || !rootOwnedChain("/usr/bin")) {
        GTEST_SKIP() << "needs a system whose /usr/bin belongs to root";
    }
    test::TempDir dir;
    // The test runs as root, so this file belongs to root and its owner cannot be the reason for
    // the refusal below.
    test::writeFile(dir / "made", "");
    EXPECT_TRUE(rootOwnedChain("/usr/bin/env"));
    EXPECT_FALSE(rootOwnedChain(dir / "made")) << "a folder others may write lies above it";
    EXPECT_FALSE(rootOwnedChain("/usr/bin/no-such-file"));
    // The same name without its leading slash is refused, although the absolute one has just
    // passed.
    EXPECT_FALSE(rootOwnedChain("usr/bin/env"));
    EXPECT_FALSE(packagedPmset("/opt/Owlstay.app")) << "no helper there";
    // The fixed path under /usr/local/libexec is what the table names when the bundle offers no
    // acceptable helper.
    EXPECT_EQ(linuxTools("/opt/Owlstay.app").path("pmset"), "/usr/local/libexec/owlstay/pmset");
    EXPECT_EQ(linuxTools(dir / "Owlstay.app").path("pmset"), "/usr/local/libexec/owlstay/pmset")
        << "a bundle outside a system prefix never is";
}

} // namespace
} // namespace owl
