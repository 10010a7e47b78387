// The real app against a hostile or unlucky support folder, and its guards driven through a fixture
// root that stands in for /sys and /proc.
#include "tests/process/AppFixture.h"
#include "tests/support/SysfsFixtures.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>

using namespace std::chrono_literals;

namespace owl {
namespace {

namespace fs = std::filesystem;

class AppFaults : public test::AppProcess {
protected:
    std::string status() const { return test::readFile(root / "support/status.json"); }
    // A poll has been applied since the call began: the status file's time moved on. An unchanged
    // status is written at once only for a poll someone asked for (SIGUSR2), and "at" has whole
    // seconds, so asking again until a second has passed.
    bool polledAgain(test::ChildProcess& app) {
        const std::string before = status();
        for (int attempt = 0; attempt < 8; ++attempt) {
            app.signal(SIGUSR2);
            if (test::eventually([&] { return status() != before; }, std::chrono::milliseconds(1200))) {
                return true;
            }
        }
        return false;
    }
    // Polls again until the status holds text.
    bool polledUntil(test::ChildProcess& app, const std::string& text) {
        for (int attempt = 0; attempt < 8; ++attempt) {
            app.signal(SIGUSR2);
            if (test::eventually([&] { return status().find(text) != std::string::npos; },
                                 std::chrono::milliseconds(1200))) {
                return true;
            }
        }
        return false;
    }
};

// Files in the support folder that would block an open or never end: polls go on and SIGTERM quits.
TEST_F(AppFaults, AFifoOrADeviceAmongTheHoldsNeitherFreezesNorBloatsTheApp) {
    fs::create_directories(root / "support/holds");
    ASSERT_EQ(::mkfifo((root / "support/holds/x.json").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", root / "support/holds/zero.json");
    test::ChildProcess app(OWL_APP, {}, scriptedSleep(true));
    ASSERT_TRUE(test::eventually([&] { return logHas("state: off"); })) << logText();
    ASSERT_TRUE(polledAgain(app)) << "polls must go on";
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10s), 0) << logText();
}

TEST_F(AppFaults, AFifoInPlaceOfTheLogOrThePreferencesNeverBlocks) {
    fs::create_directories(root / "state/Owlstay");
    fs::create_directories(root / "config/Owlstay");
    ASSERT_EQ(::mkfifo((root / "state/Owlstay/Owlstay.log").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((root / "config/Owlstay/app.owlstay.plist").c_str(), 0600), 0);
    test::ChildProcess app(OWL_APP, {}, scriptedSleep(true));
    ASSERT_TRUE(test::eventually([&] { return status().find("\"awake\":false") != std::string::npos; }));
    app.signal(SIGUSR1);
    EXPECT_TRUE(test::eventually([&] { return test::readFile(root / "disablesleep") == "1\n"; }));
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10s), 0);
    EXPECT_EQ(test::readFile(root / "disablesleep"), "0\n") << "quit restores what this run switched";
}

// The battery, heat and display readings come from the fixture root in test mode, so the guards and
// the lid paths run end to end.
class AppGuards : public AppFaults {
protected:
    void SetUp() override {
        AppFaults::SetUp();
        test::writeTree(host(), test::notebookDischarging());
        setLid(false);
    }
    std::string host() const { return root / "host"; }
    void setLid(bool closed) {
        test::writeTree(host(), {{"proc/acpi/button/lid/LID0/state",
                                  closed ? "state:      closed\n" : "state:      open\n"}});
    }
    void set(const std::string& path, const std::string& text) { test::writeTree(host(), {{path, text}}); }
    std::map<std::string, std::optional<std::string>> vars() const {
        auto vars = scriptedSleep(false);
        vars["OWL_HOST_ROOT"] = host();
        return vars;
    }
    bool awake() const { return test::readFile(root / "disablesleep") == "1\n"; }
};

TEST_F(AppGuards, RefusesToSwitchOnWhenAGuardWouldAndTurnsOffWhenOneTrips) {
    set("sys/class/power_supply/BAT0/capacity", "15\n");
    test::ChildProcess app(OWL_APP, {}, vars());
    ASSERT_TRUE(test::eventually([&] { return status().find("\"percent\":15") != std::string::npos; }))
        << status();
    app.signal(SIGUSR1);
    ASSERT_TRUE(test::eventually([&] {
        return logHas("SIGUSR1: not switching on, the battery guard would turn it straight off");
    })) << logText();
    EXPECT_FALSE(awake());

    set("sys/class/power_supply/BAT0/capacity", "60\n");
    // Any change of the status will not do: under load another one can come first.
    ASSERT_TRUE(polledUntil(app, "\"percent\":60")) << status();
    app.signal(SIGUSR1);
    ASSERT_TRUE(test::eventually([&] { return logHas("SIGUSR1: disablesleep -> 1"); })) << logText();

    set("sys/class/power_supply/BAT0/temp", "470\n"); // 47 °C
    app.signal(SIGUSR2);
    ASSERT_TRUE(test::eventually([&] { return logHas("heat: disablesleep -> 0"); })) << logText();
    EXPECT_TRUE(logHas("heat: turning off (battery at 47.0 °C)")) << logText();
    EXPECT_FALSE(awake());
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10s), 0);
}

TEST_F(AppGuards, TheUnpluggedGuardRefusesOnBatteryAndEndsItWhenUnplugged) {
    test::writeTree(root / "config",
                    {{"Owlstay/app.owlstay.plist",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                      "<key>UnpluggedGuard</key><true/></dict></plist>\n"}});
    auto offscreen = vars(); // a screen for the refusal notice
    offscreen["QT_QPA_PLATFORM"] = "offscreen";
    test::ChildProcess app(OWL_APP, {}, offscreen);
    ASSERT_TRUE(test::eventually([&] { return logHas("state: off"); })) << logText();
    app.signal(SIGUSR1);
    ASSERT_TRUE(test::eventually([&] {
        return logHas("SIGUSR1: not switching on, the unplugged guard would turn it straight off");
    })) << logText();
    EXPECT_TRUE(test::eventually([&] { return logHas("pop-up: Not staying awake"); })) << logText();

    const auto plug = [&](bool in) {
        set("sys/class/power_supply/AC/online", in ? "1\n" : "0\n");
        set("sys/class/power_supply/BAT0/status", in ? "Charging\n" : "Discharging\n");
    };
    plug(true);
    // A poll gathered before the plug may be the next one applied: wait for one that saw it.
    ASSERT_TRUE(polledUntil(app, "\"on_battery\":false")) << status();
    app.signal(SIGUSR1);
    ASSERT_TRUE(test::eventually([&] { return logHas("SIGUSR1: disablesleep -> 1"); })) << logText();
    plug(false);
    app.signal(SIGUSR2);
    ASSERT_TRUE(test::eventually([&] { return logHas("unplugged: disablesleep -> 0"); })) << logText();
    EXPECT_FALSE(awake());
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10s), 0);
}

TEST_F(AppGuards, ClosingTheLidDarkensTheScreenUnlessAnExternalDisplayIsOn) {
    set("sys/class/drm/card0-HDMI-A-1/status", "connected\n");
    test::ChildProcess app(OWL_APP, {}, vars());
    ASSERT_TRUE(test::eventually([&] { return logHas("state: off"); })) << logText();
    app.signal(SIGUSR1);
    ASSERT_TRUE(test::eventually([&] { return logHas("SIGUSR1: disablesleep -> 1"); })) << logText();
    ASSERT_TRUE(polledAgain(app));

    setLid(true);
    app.signal(SIGUSR2);
    EXPECT_TRUE(test::eventually([&] {
        return logHas("lid closed: an external display is on, its screen stays on");
    })) << logText();
    EXPECT_TRUE(awake()) << "kept awake with the lid closed";
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10s), 0);
}

} // namespace
} // namespace owl
