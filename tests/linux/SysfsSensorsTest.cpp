/*
 * Checks the readers that turn Linux's sysfs and proc files into power, thermal, display and boot
 * time values. Most tests write a fixture tree into a TempDir and pass its path as the root, so
 * the readers see an invented machine; a test that needs a variation edits the map of files before
 * writing it. The lower readers are tested first, then LinuxSensors on top of them, whose values
 * feed Power::forecast and the other questions. The last test runs against the real machine and
 * checks only what can be worked out independently there.
 */
#include "linux/DrmDisplays.h"
#include "linux/LidAction.h"
#include "linux/LinuxSensors.h"
#include "linux/ProcBootTime.h"
#include "linux/SysfsPower.h"
#include "linux/SysfsThermal.h"
#include "system/Power.h"
#include "tests/support/SysfsFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <time.h>
#include <unistd.h>

namespace owl {
namespace {

using test::TempDir;
using test::writeTree;

// Turns a missing entry into nullopt so that absence can be tested. EXPECT_FALSE on the result
// therefore means "not in the dictionary"; a stored false has to be compared with
// PowerValue(false).
std::optional<PowerValue> key(const PowerDictionary& d, const std::string& name) {
    auto found = d.find(name);
    return found == d.end() ? std::nullopt : std::optional<PowerValue>(found->second);
}

PowerValue text(const char* s) {
    return std::string(s);
}
// The parameter fixes the width at 64 bits, so a plain int literal in a test compares as the same
// type that a reader stores.
PowerValue integer(std::int64_t v) {
    return v;
}

TEST(SysfsPower, NotebookOnBatteryAt37Percent) {
    TempDir root;
    writeTree(root.path(), test::notebookDischarging());

    const auto sources = sysfsPowerSources(root.path());
    ASSERT_EQ(sources.size(), 1u);
    const PowerDictionary& battery = sources[0];
    EXPECT_EQ(key(battery, "Type"), text("InternalBattery"));
    EXPECT_EQ(key(battery, "Is Present"), PowerValue(true));
    EXPECT_EQ(key(battery, "Current Capacity"), integer(37));
    EXPECT_EQ(key(battery, "Max Capacity"), integer(100));
    EXPECT_EQ(key(battery, "Power Source State"), text("Battery Power"));
    EXPECT_EQ(key(battery, "Is Charging"), PowerValue(false));

    const auto smart = sysfsSmartBattery(root.path());
    ASSERT_TRUE(smart);
    // The sign gives the direction: negative while discharging, positive while charging. The
    // figures are in thousandths, so 811 mA at 11400 mV is about 9.25 W, and the temperature is in
    // hundredths of a degree, so 3120 means 31.2.
    EXPECT_EQ(key(*smart, "InstantAmperage"), integer(-811));
    EXPECT_EQ(key(*smart, "Voltage"), integer(11400));
    EXPECT_EQ(key(*smart, "Temperature"), integer(3120));
    EXPECT_EQ(key(*smart, "IsCharging"), PowerValue(false));

    // 18.5 Wh at 9.25 W.
    EXPECT_DOUBLE_EQ(sysfsTimeRemaining(root.path()), 7200.0);
}

TEST(LinuxSensors, OnePollsQuestionsShareOneReadingAndALaterPollSeesAChange) {
    TempDir root;
    writeTree(root.path(), test::notebookDischarging());
    const LinuxSensors sensors(root.path());
    // This first question makes the reading that the next one shares, so it has to come before the
    // battery's folder is removed.
    const auto first = Power::forecast(sensors);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->percent, 37);
    // The questions of one poll go to the supplies that poll found first.
    std::filesystem::remove_all(root / "sys/class/power_supply/BAT0");
    // Still answered although the folder is gone. That holds only shortly after forecast(),
    // because the shared reading must have expired by the end of the 300 ms sleep that follows.
    EXPECT_EQ(sensors.smartBattery().has_value(), true);
    ::usleep(300'000);
    EXPECT_FALSE(Power::forecast(sensors)) << "the next poll reads afresh";
    EXPECT_FALSE(sensors.smartBattery());
}

TEST(SysfsPower, OneReadOfEachSuppliesEventFileAnswersAsItsAttributeFilesDo) {
    using Tree = std::map<std::string, std::string>;
    // Holds the answers of all four power readers; the defaulted comparison lets one EXPECT_EQ
    // cover them together.
    struct Reading {
        PowerSources sources;
        std::optional<PowerDictionary> smart;
        double left;
        bool external;
        bool operator==(const Reading&) const = default;
    };
    // Each call writes a tree of its own, so no file from an earlier variant can leak into the
    // next. The answers are returned by value and do not depend on the folder afterwards.
    const auto read = [](const Tree& tree) {
        TempDir root;
        writeTree(root.path(), tree);
        return Reading{sysfsPowerSources(root.path()), sysfsSmartBattery(root.path()),
                       sysfsTimeRemaining(root.path()), onExternalPower(root.path())};
    };
    for (const auto& [name, tree] : std::map<std::string, Tree>{{"discharging", test::notebookDischarging()},
                                                                {"charging", test::notebookCharging()},
                                                                {"desktop", test::desktop()},
                                                                {"charge", test::chargeBattery()}}) {
        SCOPED_TRACE(name);
        const Reading files = read(tree);
        // The same machine is read with event files added, and must give exactly what the
        // attribute files alone gave.
        EXPECT_EQ(read(test::withSupplyEvents(tree)), files);
        EXPECT_EQ(read(test::withSupplyEvents(tree, false)), files) << "the type from its own file";
    }

    // The event file is what is read: a differing attribute file is not looked at.
    Tree tree = test::withSupplyEvents(test::notebookDischarging());
    // The two sources now disagree on purpose: the event files still say 37 percent and no mains,
    // the attribute files 99 percent and mains on. The answers show which source was used.
    tree["sys/class/power_supply/BAT0/capacity"] = "99\n";
    tree["sys/class/power_supply/AC/online"] = "1\n";
    EXPECT_EQ(key(read(tree).sources.at(0), "Current Capacity"), integer(37));
    EXPECT_FALSE(read(tree).external);
    // One that names no supply, or cannot be read, leaves the attribute files to answer.
    tree["sys/class/power_supply/BAT0/uevent"] = "garbage\nPOWER_SUPPLY_=1\n";
    tree["sys/class/power_supply/AC/uevent"] = "";
    // Each supply falls back by itself: the battery gives 99 from its capacity file, and the
    // adapter gives 1 from its online file.
    EXPECT_EQ(key(read(tree).sources.at(0), "Current Capacity"), integer(99));
    EXPECT_TRUE(read(tree).external);
}

TEST(SysfsPower, NotebookChargingOnItsAdapter) {
    TempDir root;
    writeTree(root.path(), test::notebookCharging());

    const auto sources = sysfsPowerSources(root.path());
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(key(sources[0], "Current Capacity"), integer(80));
    EXPECT_EQ(key(sources[0], "Power Source State"), text("AC Power"));
    EXPECT_EQ(key(sources[0], "Is Charging"), PowerValue(true));

    const auto smart = sysfsSmartBattery(root.path());
    ASSERT_TRUE(smart);
    EXPECT_EQ(key(*smart, "InstantAmperage"), integer(1500));
    EXPECT_EQ(key(*smart, "Voltage"), integer(12600));
    EXPECT_EQ(key(*smart, "Temperature"), integer(2950));
    EXPECT_EQ(key(*smart, "IsCharging"), PowerValue(true));

    // The value -2.0 means that no battery is running down: on the adapter here, and likewise with
    // no battery or a removed one. A battery in use whose time cannot be worked out gives -1.0
    // instead.
    EXPECT_EQ(sysfsTimeRemaining(root.path()), -2.0);
}

TEST(SysfsPower, DesktopHasNoBattery) {
    TempDir root;
    writeTree(root.path(), test::desktop());
    EXPECT_TRUE(sysfsPowerSources(root.path()).empty());
    EXPECT_FALSE(sysfsSmartBattery(root.path()));
    EXPECT_EQ(sysfsTimeRemaining(root.path()), -2.0);

    // A root with no sys folder at all must read like a machine without a battery, not as an
    // error.
    TempDir nothing;
    EXPECT_TRUE(sysfsPowerSources(nothing.path()).empty());
    EXPECT_FALSE(sysfsSmartBattery(nothing.path()));
}

TEST(SysfsPower, ChargeInsteadOfEnergy) {
    TempDir root;
    writeTree(root.path(), test::chargeBattery());

    const auto sources = sysfsPowerSources(root.path());
    ASSERT_EQ(sources.size(), 1u);
    // These are amounts of charge, not percentages: 2000000 of 4000000 is 50 percent. Code that
    // uses Current Capacity has to divide it by Max Capacity.
    EXPECT_EQ(key(sources[0], "Current Capacity"), integer(2000000));
    EXPECT_EQ(key(sources[0], "Max Capacity"), integer(4000000));
    // An attribute the battery does not offer is left out of the dictionary, not filled with a
    // default.
    EXPECT_FALSE(key(sources[0], "Is Present"));
    // No mains supply to ask: the battery's own status says it discharges.
    EXPECT_EQ(key(sources[0], "Power Source State"), text("Battery Power"));

    const auto smart = sysfsSmartBattery(root.path());
    ASSERT_TRUE(smart);
    EXPECT_EQ(key(*smart, "InstantAmperage"), integer(-1000));
    EXPECT_FALSE(key(*smart, "Temperature"));

    // 24 Wh at 12 W.
    EXPECT_DOUBLE_EQ(sysfsTimeRemaining(root.path()), 7200.0);
}

TEST(SysfsPower, ChargeWithoutVoltageStillGivesTime) {
    TempDir root;
    auto files = test::chargeBattery();
    files.erase("sys/class/power_supply/BAT1/voltage_now");
    writeTree(root.path(), files);
    // Without a voltage there are no watts to compute, but charge over current gives the same
    // time: 2000 mAh at 1000 mA is 2 hours, or 7200 seconds.
    EXPECT_DOUBLE_EQ(sysfsTimeRemaining(root.path()), 7200.0);
    EXPECT_FALSE(key(*sysfsSmartBattery(root.path()), "Voltage"));
}

TEST(SysfsPower, TwoBatteriesDrainTogether) {
    TempDir root;
    auto files = test::notebookDischarging();
    // An idle second battery with 18.5 Wh more doubles the time at the same drain.
    files["sys/class/power_supply/BAT1/type"] = "Battery\n";
    files["sys/class/power_supply/BAT1/status"] = "Unknown\n";
    files["sys/class/power_supply/BAT1/energy_now"] = "18500000\n";
    files["sys/class/power_supply/BAT1/energy_full"] = "20000000\n";
    files["sys/class/power_supply/BAT1/power_now"] = "0\n";
    writeTree(root.path(), files);
    EXPECT_EQ(sysfsPowerSources(root.path()).size(), 2u);
    // Energy and drain are summed before dividing: (18.5 + 18.5) Wh over (9.25 + 0) W is 4 hours,
    // or 14400 seconds. Adding up a time for each battery would fail on the idle one, which has no
    // drain to divide by.
    EXPECT_DOUBLE_EQ(sysfsTimeRemaining(root.path()), 14400.0);
}

TEST(SysfsPower, GarbageGivesAbsentValuesNotAWrongBattery) {
    TempDir root;
    auto files = test::notebookDischarging();
    // Each file is bad in its own way: words, nothing at all, a number too large for 64 bits, a
    // negative voltage, a blank line and a hexadecimal number. None may turn into a plausible
    // value such as 0.
    files["sys/class/power_supply/BAT0/capacity"] = "full of beans\n";
    files["sys/class/power_supply/BAT0/energy_now"] = "";
    files["sys/class/power_supply/BAT0/current_now"] = "99999999999999999999999\n";
    files["sys/class/power_supply/BAT0/voltage_now"] = "-3\n";
    files["sys/class/power_supply/BAT0/temp"] = "hot\n";
    files["sys/class/power_supply/BAT0/status"] = "\n";
    files["sys/class/power_supply/BAT0/power_now"] = "0x10\n";
    // A mouse's battery is not the machine's.
    files["sys/class/power_supply/hidpp_battery_0/type"] = "Battery\n";
    files["sys/class/power_supply/hidpp_battery_0/scope"] = "Device\n";
    files["sys/class/power_supply/hidpp_battery_0/capacity"] = "90\n";
    writeTree(root.path(), files);

    const auto sources = sysfsPowerSources(root.path());
    // Only BAT0 is left, because the scope "Device" marks the other battery as belonging to a
    // peripheral.
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(key(sources[0], "Name"), text("BAT0"));
    EXPECT_FALSE(key(sources[0], "Current Capacity"));
    EXPECT_FALSE(key(sources[0], "Max Capacity"));
    EXPECT_FALSE(key(sources[0], "Is Charging"));
    // The battery's own status is blank, yet the state is known, because the mains supply can
    // answer for it.
    EXPECT_EQ(key(sources[0], "Power Source State"), text("Battery Power"));

    const auto smart = sysfsSmartBattery(root.path());
    ASSERT_TRUE(smart);
    // An empty dictionary differs from nullopt: the battery is there, but nothing about it could
    // be read. For the same reason the time is -1.0, unknown, and not -2.0.
    EXPECT_TRUE(smart->empty());
    EXPECT_EQ(sysfsTimeRemaining(root.path()), -1.0);
}

TEST(SysfsPower, RemovedBatteryIsNotPresent) {
    TempDir root;
    auto files = test::notebookDischarging();
    files["sys/class/power_supply/BAT0/present"] = "0\n";
    writeTree(root.path(), files);
    const auto sources = sysfsPowerSources(root.path());
    ASSERT_EQ(sources.size(), 1u);
    // The empty slot stays in the list and is marked as not present, while the detailed reading
    // and the time behave as if there were no battery.
    EXPECT_EQ(key(sources[0], "Is Present"), PowerValue(false));
    EXPECT_FALSE(sysfsSmartBattery(root.path()));
    EXPECT_EQ(sysfsTimeRemaining(root.path()), -2.0);
}

TEST(SysfsThermal, ZoneJudgement) {
    // Temperatures and trip points are in thousandths of a degree Celsius, and the state runs from
    // 0 (cool) to 3 (critical).
    struct Case {
        const char* what;
        ThermalZone zone;
        int state;
    };
    const std::vector<TripPoint> laptop = {
        {"critical", 105000}, {"hot", 100000}, {"passive", 90000}, {"active", 70000}};
    // Many cases sit exactly on a threshold, to show that reaching it counts. A passive trip at
    // 90000 gives 1 from 80000 and 2 from 90000; a critical trip at 105000 gives 3 from 100000,
    // while 99999 stays at 2. With no usable trips the fixed limits 80000, 90000 and 100000 apply.
    // Trips of 0 or below are ignored, otherwise a zone at 52000 would seem to have passed them.
    const Case cases[] = {
        {"cool", {50000, laptop}, 0},
        {"active trip reached", {70000, laptop}, 1},
        {"within 10 of passive", {80000, {{"passive", 90000}}}, 1},
        {"passive reached", {90000, laptop}, 2},
        {"hot reached", {100000, laptop}, 3},
        {"within 5 of critical", {100000, {{"critical", 105000}, {"passive", 95000}}}, 3},
        {"just short of critical band", {99999, {{"critical", 105000}}}, 2},
        {"only critical, cool", {45000, {{"critical", 105000}}}, 0},
        {"no trips, warm", {79999, {}}, 0},
        {"no trips, fair", {80000, {}}, 1},
        {"no trips, serious", {90000, {}}, 2},
        {"no trips, critical", {100000, {}}, 3},
        {"placeholder trips ignored", {52000, {{"passive", 0}, {"active", -1}}}, 0},
        {"passive guides over fixed", {92000, {{"passive", 95000}}}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thermalStateOfZone(c.zone), c.state) << c.what;
    }
}

TEST(SysfsThermal, WorstZoneWins) {
    TempDir notebook, hot, none, broken;
    writeTree(notebook.path(), test::notebookDischarging());
    writeTree(hot.path(), test::hotZones());
    // None of these zones may count: one has no number, one reports an impossible 250 degrees, and
    // one is disabled although its 120 degrees would otherwise be critical.
    writeTree(broken.path(), {{"sys/class/thermal/thermal_zone0/temp", "\n"},
                              {"sys/class/thermal/thermal_zone1/temp", "250000\n"},
                              {"sys/class/thermal/thermal_zone2/mode", "disabled\n"},
                              {"sys/class/thermal/thermal_zone2/temp", "120000\n"}});
    EXPECT_EQ(sysfsThermalState(notebook.path()), 0);
    EXPECT_EQ(sysfsThermalState(hot.path()), 3);
    EXPECT_EQ(sysfsThermalState(none.path()), 0);
    EXPECT_EQ(sysfsThermalState(broken.path()), 0);

    auto serious = test::hotZones();
    // Without this zone's temperature the result falls from 3 to 2, so this zone was the worst one
    // and the next worst now decides.
    serious.erase("sys/class/thermal/thermal_zone1/temp");
    TempDir passive;
    writeTree(passive.path(), serious);
    EXPECT_EQ(sysfsThermalState(passive.path()), 2);
}

TEST(SysfsThermal, TheReaderReadsTemperaturesEveryTimeAndTheZonesOnceAMinute) {
    TempDir root;
    writeTree(root.path(), test::notebookDischarging());
    // The reader keeps its list of zones between calls, and the time is passed in as seconds, so
    // the test can step over a minute without waiting.
    ThermalReader reader(root.path());
    EXPECT_EQ(reader.state(100), 0);
    // Heat is seen at once.
    writeTree(root.path(), {{"sys/class/thermal/thermal_zone0/temp", "101000\n"}});
    EXPECT_EQ(reader.state(101), 3);
    writeTree(root.path(), {{"sys/class/thermal/thermal_zone0/temp", "45000\n"}});
    EXPECT_EQ(reader.state(102), 0);
    // A new zone (and changed trip points) count from the next minute, or once the clock went back.
    writeTree(root.path(), {{"sys/class/thermal/thermal_zone2/temp", "120000\n"}});
    // Only 10 seconds after the scan at 100, so the new zone is not known yet. At 160 a full
    // minute has passed, the zones are listed again and its 120 degrees count.
    EXPECT_EQ(reader.state(110), 0);
    EXPECT_EQ(reader.state(160), 3);
    std::filesystem::remove_all(root / "sys/class/thermal/thermal_zone2");
    EXPECT_EQ(reader.state(161), 0) << "a zone gone counts no more";
    writeTree(root.path(), {{"sys/class/thermal/thermal_zone2/temp", "120000\n"}});
    // The time 100 lies before the scan at 160. A clock set back must not keep the hot zone hidden
    // until it reaches 220 again.
    EXPECT_EQ(reader.state(100), 3);
}

TEST(DrmDisplays, BuiltInConnectors) {
    for (const char* name : {"eDP-1", "LVDS-1", "DSI-1", "eDP"}) {
        EXPECT_TRUE(isBuiltInConnector(name)) << name;
    }
    // "eDPX-1" shows that the whole type before the dash has to match, not just its beginning,
    // while "eDP" above shows that the number may be missing.
    for (const char* name : {"HDMI-A-1", "DP-1", "DVI-D-1", "VGA-1", "Virtual-1", "eDPX-1"}) {
        EXPECT_FALSE(isBuiltInConnector(name)) << name;
    }
}

TEST(DrmDisplays, ConnectedConnectors) {
    TempDir notebook, charging, desk, none;
    writeTree(notebook.path(), test::notebookDischarging());
    writeTree(charging.path(), test::notebookCharging());
    writeTree(desk.path(), test::desktop());

    const auto own = drmDisplays(notebook.path());
    ASSERT_TRUE(own);
    ASSERT_EQ(own->size(), 1u);
    EXPECT_TRUE((*own)[0].builtIn);

    const auto two = drmDisplays(charging.path());
    ASSERT_TRUE(two);
    ASSERT_EQ(two->size(), 2u);
    // Name order puts "HDMI-A-1" before "eDP-1".
    EXPECT_FALSE((*two)[0].builtIn);
    EXPECT_TRUE((*two)[1].builtIn);
    // The ids have to differ so that two displays on one machine can be told apart.
    EXPECT_NE((*two)[0].id, (*two)[1].id);

    const auto monitor = drmDisplays(desk.path());
    ASSERT_TRUE(monitor);
    ASSERT_EQ(monitor->size(), 1u);
    EXPECT_FALSE((*monitor)[0].builtIn);

    // No DRM folder gives nullopt, meaning "cannot tell", which is not the same as an empty list
    // of displays.
    EXPECT_FALSE(drmDisplays(none.path()));
}

TEST(ProcBootTime, ReadsBtime) {
    TempDir good, bad, none;
    writeTree(good.path(), test::notebookDischarging());
    // The btime line is there but holds no number, which must give no value instead of a boot time
    // of 0.
    writeTree(bad.path(), {{"proc/stat", "cpu 1\nbtime soon\n"}});
    EXPECT_EQ(procBootTime(good.path()), 1797400000.0);
    EXPECT_FALSE(procBootTime(bad.path()));
    EXPECT_FALSE(procBootTime(none.path()));
}

// The whole chain, from the files to the values the controller keeps.
TEST(LinuxSensors, ReadingsOfTheFixtureMachines) {
    TempDir discharging, charging, desk, noTemp;
    writeTree(discharging.path(), test::notebookDischarging());
    writeTree(charging.path(), test::notebookCharging());
    writeTree(desk.path(), test::desktop());
    auto files = test::notebookDischarging();
    files.erase("sys/class/power_supply/BAT0/temp");
    writeTree(noTemp.path(), files);

    const LinuxSensors notebook(discharging.path());
    // The forecast is derived from the readings tested above: 7200 seconds become 120 minutes,
    // 0.811 A times 11.4 V is 9.245 W and is kept as 9.2, and 3120 becomes 31.2 degrees.
    EXPECT_EQ(Power::forecast(notebook), (Forecast{37, true, false, 120, 9.2, 31.2}));
    EXPECT_EQ(thermalState(notebook), 0);
    EXPECT_FALSE(externalDisplayOn(notebook));
    EXPECT_EQ(bootTime(notebook), 1797400000.0);

    const LinuxSensors plugged(charging.path());
    // While charging there is neither a time left nor a drain to report, so both stay empty, but
    // the temperature is still given.
    EXPECT_EQ(Power::forecast(plugged), (Forecast{80, false, true, std::nullopt, std::nullopt, 29.5}));
    EXPECT_TRUE(externalDisplayOn(plugged));

    const LinuxSensors desktop(desk.path());
    EXPECT_FALSE(Power::battery(desktop));
    EXPECT_FALSE(Power::forecast(desktop));
    EXPECT_FALSE(Power::smartBattery(desktop));
    EXPECT_TRUE(externalDisplayOn(desktop));
    EXPECT_EQ(thermalState(desktop), 0);

    // A missing temperature file empties that one field and leaves the rest of the forecast as it
    // was.
    EXPECT_EQ(Power::forecast(LinuxSensors(noTemp.path())),
              (Forecast{37, true, false, 120, 9.2, std::nullopt}));
}

// The real machine: whatever it has, the readers must say it truthfully.
TEST(LinuxSensors, ThisMachine) {
    const LinuxSensors sensors;

    bool hasBattery = false;
    std::error_code ignored;
    // With the error code passed in, a missing folder gives an empty loop instead of an exception,
    // so the test also runs where no power supplies are listed.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/power_supply", ignored)) {
        // rfind with position 0 tests for a prefix, which ignores the newline at the end of the
        // file. A peripheral's battery counts here as well; that merely skips the checks below and
        // cannot make them fail.
        hasBattery = hasBattery || test::readFile(entry.path() / "type").rfind("Battery", 0) == 0;
    }
    const auto sources = sensors.powerSources();
    ASSERT_TRUE(sources);
    if (!hasBattery) {
        EXPECT_TRUE(sources->empty());
        EXPECT_FALSE(sensors.smartBattery());
        EXPECT_EQ(sensors.timeRemainingEstimate(), -2.0);
        EXPECT_FALSE(Power::forecast(sensors));
    }

    if (!std::filesystem::exists("/sys/class/thermal/thermal_zone0")) {
        EXPECT_EQ(thermalState(sensors), 0);
    }
    if (!std::filesystem::exists("/sys/class/drm")) {
        EXPECT_FALSE(sensors.displays());
        EXPECT_FALSE(externalDisplayOn(sensors));
    }

    // Boot time is now minus the time since boot (sleep included), give or take a second or two.
    timespec real{}, boot{};
    ::clock_gettime(CLOCK_REALTIME, &real);
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    const auto booted = sensors.bootTime();
    ASSERT_TRUE(booted);
    // Only whole seconds are subtracted, so the result can be off by almost one: 100.9 minus 40.1
    // is 60.8, but 100 minus 40 gives 60. The tolerance of 2 covers that.
    EXPECT_NEAR(*booted, static_cast<double>(real.tv_sec - boot.tv_sec), 2.0);
}

} // namespace
} // namespace owl
