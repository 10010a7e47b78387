// Open at login on Linux: the autostart entry and the systemd user unit, in temp config folders.
#include "linux/SystemdLoginAgent.h"
#include "linux/XdgAutostart.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace owl {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// The app's folder and program are made for real because status() depends on the program being
// there. The autostart folder is not, so registering has to create it.
class AutostartTest : public ::testing::Test {
protected:
    AutostartTest() {
        fs::create_directories(dir / "Owl Apps/Owlstay.app/Contents/MacOS");
        writeFile(executable, "#!/bin/sh\n");
        ::chmod(executable.c_str(), 0755);
    }
    // The empty last argument means no settings tool.
    XdgAutostart service() { return XdgAutostart(entry, executable, ""); }

    // Must stay declared before the two paths, whose initialisers use it.
    TempDir dir;
    std::string entry = dir / "config/autostart/app.owlstay.desktop";
    std::string executable = dir / "Owl Apps/Owlstay.app/Contents/MacOS/Owlstay";
};

TEST_F(AutostartTest, RegisteringWritesAnEntryThatStartsTheApp) {
    auto s = service();
    EXPECT_EQ(s.status(), LoginStatus::notRegistered);
    ASSERT_EQ(s.registerApp(), std::nullopt);
    // The path holds a space, so Exec needs quotes, while TryExec takes a plain string and would
    // treat quotes as part of the name.
    EXPECT_EQ(readFile(entry), "[Desktop Entry]\nType=Application\nName=Owlstay\n"
                               "Comment=Keeps the computer awake on demand, also with the lid closed\n"
                               "Exec=\"" +
                                   executable + "\"\nTryExec=" + executable +
                                   "\nIcon=app.owlstay\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(s.status(), LoginStatus::enabled);
    ASSERT_EQ(s.unregisterApp(), std::nullopt);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(s.status(), LoginStatus::notRegistered);
    EXPECT_EQ(s.unregisterApp(), std::nullopt); // nothing there is fine
}

TEST_F(AutostartTest, StatusOfAnEntryTheUserChangedOrWhoseAppIsGone) {
    auto s = service();
    ASSERT_EQ(s.registerApp(), std::nullopt);
    // Hidden=true is how a desktop switches an entry off without deleting it. Registering rewrites
    // the whole file, so the line goes.
    writeFile(entry, readFile(entry) + "Hidden=true\n");
    EXPECT_EQ(s.status(), LoginStatus::requiresApproval);
    ASSERT_EQ(s.registerApp(), std::nullopt); // registering again switches it back on
    EXPECT_EQ(s.status(), LoginStatus::enabled);
    // The entry itself remains, which sets notFound apart from notRegistered.
    fs::remove(executable);
    EXPECT_EQ(s.status(), LoginStatus::notFound);
}

TEST_F(AutostartTest, ExecQuotesAndEscapesAwkwardPaths) {
    // Exec is escaped twice: once for its quoted argument, then again as a desktop file string,
    // which doubles each backslash. So $x becomes \$x and then \\$x, and one backslash ends as
    // four. A percent sign is doubled because it starts a field code. TryExec gets only the string
    // escaping, so its backslash ends as two and its percent sign stays single.
    const std::string text = XdgAutostart::entryText("/a b/\"q\"/$x/`c`/50%/back\\slash").value();
    EXPECT_NE(text.find(R"(Exec="/a b/\\"q\\"/\\$x/\\`c\\`/50%%/back\\\\slash")"
                        "\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nTryExec=/a b/\"q\"/$x/`c`/50%/back\\\\slash\n"), std::string::npos) << text;
    // A line break would end the Exec line and let the rest of the path be read as another key.
    EXPECT_EQ(XdgAutostart::entryText("/new\nline"), std::nullopt);
    EXPECT_EQ(XdgAutostart::entryText("relative/path"), std::nullopt);

    // An awkward path still reads back as the program the entry starts.
    const std::string odd = dir / "o'd\"d $x 50%/Owlstay";
    fs::create_directories(fs::path(odd).parent_path());
    writeFile(odd, "#!/bin/sh\n");
    ::chmod(odd.c_str(), 0755);
    XdgAutostart s(entry, odd, "");
    ASSERT_EQ(s.registerApp(), std::nullopt);
    EXPECT_EQ(s.status(), LoginStatus::enabled);
}

TEST_F(AutostartTest, WithoutASettingsToolItSaysWhereTheEntryIs) {
    test::LogRecorder log;
    service().openLoginItemsSettings();
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"login item: no settings to open here; the entry is " + entry});
}

TEST(SystemdLoginAgentTest, WritesAUnitWantedByTheSessionAndForgetsIt) {
    TempDir dir;
    const std::string calls = dir / "calls";
    const std::string systemctl = dir / "systemctl";
    // Each call appends its arguments as one line, so the file shows the number of calls as well
    // as their content.
    writeFile(systemctl, "#!/bin/sh\necho \"$@\" >> '" + calls + "'\n");
    ::chmod(systemctl.c_str(), 0755);
    SystemdLoginAgent agent(dir / "config", "/opt/Owl 100%/Owlstay.app/Contents/MacOS/Owlstay", systemctl);

    EXPECT_EQ(agent.path(), dir / "config/systemd/user/app.owlstay.service");
    EXPECT_FALSE(agent.exists());
    ASSERT_EQ(agent.write(), std::nullopt);
    EXPECT_TRUE(agent.exists());
    // systemd expands percent specifiers in ExecStart, so a literal sign is doubled, and the
    // quotes keep the path with its space one word.
    EXPECT_EQ(readFile(agent.path()), "[Unit]\nDescription=Owlstay\nPartOf=graphical-session.target\n"
                                      "After=graphical-session.target\n\n[Service]\nType=exec\n"
                                      "ExecStart=\"/opt/Owl 100%%/Owlstay.app/Contents/MacOS/Owlstay\"\n\n"
                                      "[Install]\nWantedBy=graphical-session.target\n");
    const std::string link = dir / "config/systemd/user/graphical-session.target.wants/app.owlstay.service";
    // The target is relative to the folder the link lies in, so ".." leads from the wants folder
    // back to the unit.
    EXPECT_EQ(fs::read_symlink(link), "../app.owlstay.service");
    EXPECT_TRUE(fs::exists(link));          // the link resolves to the unit
    ASSERT_EQ(agent.write(), std::nullopt); // writing again replaces both

    agent.remove();
    EXPECT_FALSE(agent.exists());
    // symlink_status looks at the link itself. A plain exists() follows it and would also be false
    // for a dangling link left behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    // Two writes and one removal leave a single reload here; the link is made without asking
    // systemctl to enable anything.
    EXPECT_EQ(readFile(calls), "--user daemon-reload\n");
}

TEST(SystemdLoginAgentTest, AFolderThatCannotBeMadeIsReported) {
    TempDir dir;
    // A file in the folder's place makes creation fail even for root, which missing permissions
    // would not.
    writeFile(dir / "config", "a file where the folder belongs");
    SystemdLoginAgent agent(dir / "config", "/opt/Owlstay.app/Contents/MacOS/Owlstay", "");
    EXPECT_TRUE(agent.write().has_value());
    EXPECT_FALSE(agent.exists());
    EXPECT_EQ(SystemdLoginAgent::unitText("/a\nb"), std::nullopt);
}

} // namespace
} // namespace owl
