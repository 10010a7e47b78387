/*
 * Checks the building blocks of the sleep switch one at a time, against made-up text and temporary
 * roots laid out like /proc, /sys, /etc and /run. One group covers who holds the switch: a stat
 * line and a small record file together tell whether the recorded process is still the holder.
 * Another covers what closing the lid would do, from logind's configuration through displays and
 * power to a final action. The rest covers which environment variables count, which of the two
 * switches is used and how long that answer is kept. Several tests add to the same folder step by
 * step, so the order of their lines matters.
 */
#include "linux/HelperSettings.h"
#include "linux/InhibitorList.h"
#include "linux/LidAction.h"
#include "linux/LidState.h"
#include "linux/OwnSwitch.h"
#include "linux/SleepHolder.h"
#include "tests/support/SysfsFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

namespace owl {
namespace {

namespace fs = std::filesystem;

// Makes the parent folders first, so a test can name a deep path in an empty temporary root.
// Folders that already exist are left as they are, which lets later steps add to or replace files
// in the same tree.
void put(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    test::writeFile(path, text);
}

// A process name may itself hold spaces and parentheses, so the fields can only be counted from
// the last closing one. Here the name is "we ) ird (name"; stopping at the first ")" would take
// "ird" for the state.
TEST(ProcStat, ReadsStateGroupAndStartTimePastAnOddName) {
    // Counted from the state as the first word, the process group is the third (4242) and the
    // start time the twentieth (987654).
    const std::string tail = " S 1 4242 4242 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 987654 1000 10";
    const auto stat = parseProcStat("123 (we ) ird (name)" + tail);
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->state, 'S');
    EXPECT_EQ(stat->processGroup, 4242);
    EXPECT_EQ(stat->startTime, 987654u);

    // Three ways to fail: no parentheses to count from, a line that ends before the start time,
    // and a start time that is not a number. Each gives no result at all, not a partly filled one.
    EXPECT_FALSE(parseProcStat("123 no parenthesis S 1 2"));
    EXPECT_FALSE(parseProcStat("123 (short) S 1 2 3"));
    EXPECT_FALSE(parseProcStat("123 (x) S 1 4242 4242 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 soon 1"));

    // The kernel's own text for this process has to agree with getpgrp(). Pid 0 has no folder in
    // /proc, so it reads as absent.
    const auto self = readProcStat(::getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->processGroup, ::getpgrp());
    EXPECT_FALSE(readProcStat(0));
}

TEST(HolderRecord, RoundTripsAndRejectsMalformedText) {
    const HolderRecord record{4321, 123456789};
    EXPECT_EQ(holderRecordText(record), "pid=4321\nstart=123456789\n");
    EXPECT_EQ(parseHolderRecord(holderRecordText(record)), record);
    // Both lines are required, in exactly the written form: an extra line or a space after the
    // number spoils the record. Numbers are not enough either, as pid 1 and negative pids are
    // refused.
    for (const char* bad : {"", "pid=4321\n", "start=5\n", "pid=x\nstart=5\n", "pid=1\nstart=5\n",
                            "pid=-3\nstart=5\n", "pid=12\nstart=5\nuser=me\n", "pid=12 \nstart=5\n"}) {
        EXPECT_FALSE(parseHolderRecord(bad)) << bad;
    }
}

TEST(HolderRecord, OnlyTheSameLiveProcessCountsAsTheHolder) {
    // The record holds pid and start time, while the stat below holds state, process group and
    // start time. The 100 in each stat is therefore a group, and the pair 500 and 500 is what ties
    // the two together.
    const HolderRecord record{100, 500};
    EXPECT_TRUE(holderAlive(record, ProcStat{'S', 100, 500}));
    EXPECT_FALSE(holderAlive(record, ProcStat{'S', 100, 501})); // pid reused by a later process
    EXPECT_FALSE(holderAlive(record, ProcStat{'Z', 100, 500})); // ended, not yet reaped
    EXPECT_FALSE(holderAlive(record, ProcStat{'X', 100, 500}));
    EXPECT_FALSE(holderAlive(record, std::nullopt));
}

TEST(HolderRecord, TheStateFolderReadsAsOnOffOrUnknown) {
    test::TempDir dir;
    // Only the name is made here, not the folder, so the first check sees a state folder that does
    // not exist and must answer off, not unknown.
    const std::string state = dir / "owlstay";
    // This test process plays the holder.
    const HolderIdentity holder{::getuid(), readProcCommandLine(::getpid()).value()};
    EXPECT_EQ(sleepDisabledNow(state, holder), false); // never switched on since boot

    const auto self = readProcStat(::getpid());
    ASSERT_TRUE(self);
    // With its own pid and true start time on record, the test process passes for a live holder.
    // The checks that follow change one thing at a time, so each false has a single cause.
    put(state + "/holder", holderRecordText({::getpid(), self->startTime}));
    EXPECT_EQ(sleepDisabledNow(state, holder), true);
    HolderIdentity byName = holder;
    byName.command.front() = fs::path(byName.command.front()).filename();
    EXPECT_EQ(sleepDisabledNow(state, byName), true) << "the program by name, in any folder";

    // A record naming a live process that is not the holder: another program, or another user's.
    HolderIdentity otherProgram = holder;
    // One more argument is enough to differ: the whole command line is compared, not just the
    // program.
    otherProgram.command.push_back("--more");
    EXPECT_EQ(sleepDisabledNow(state, otherProgram), false);
    HolderIdentity otherUser = holder;
    otherUser.owner = ::getuid() + 1;
    EXPECT_EQ(sleepDisabledNow(state, otherUser), false);

    // The pid is alive and the command and owner fit, but a start time off by one means the record
    // was written for some earlier process.
    put(state + "/holder", holderRecordText({::getpid(), self->startTime + 1}));
    EXPECT_EQ(sleepDisabledNow(state, holder), false);
    // A file that can be read but not parsed counts as off. Compare the folder below, where the
    // read itself fails and the answer is unknown.
    put(state + "/holder", "garbage");
    EXPECT_EQ(sleepDisabledNow(state, holder), false);

    // The file has to go first, as a folder cannot be made over it.
    fs::remove(state + "/holder");
    fs::create_directory(state + "/holder"); // there, but unreadable as a record
    EXPECT_EQ(sleepDisabledNow(state, holder), std::nullopt);
}

TEST(LidState, ReadsTheFirstLidThatTells) {
    // Three answers: false for open, true for closed, and none when the text does not say. The
    // last sample has the right word under the wrong key, so the key is checked too.
    EXPECT_EQ(parseLidState("state:      open\n"), false);
    EXPECT_EQ(parseLidState("state:      closed\n"), true);
    EXPECT_EQ(parseLidState("state:      unsupported\n"), std::nullopt);
    EXPECT_EQ(parseLidState("state:\n"), std::nullopt);
    EXPECT_EQ(parseLidState(""), std::nullopt);
    EXPECT_EQ(parseLidState("status: closed"), std::nullopt);

    test::TempDir root;
    EXPECT_EQ(lidClosed(root.path()), std::nullopt);
    // A lid that exists but cannot tell leaves the answer open. Once LID1 is added, the search has
    // to go on past LID0 to reach "closed".
    put(root / "proc/acpi/button/lid/LID0/state", "state:      unsupported\n");
    EXPECT_EQ(lidClosed(root.path()), std::nullopt);
    put(root / "proc/acpi/button/lid/LID1/state", "state:      closed\n");
    EXPECT_EQ(lidClosed(root.path()), true);
}

TEST(LidAction, LogindConfAssignmentsApplyInTheLoginSectionOnly) {
    struct Case {
        const char* text;
        const char* lidSwitch;
        std::optional<std::string> external;
        const char* docked;
    };
    // In order: the defaults for empty text; plain assignment; spaces and a carriage return
    // trimmed; both comment signs; another section passed over; an unknown or empty value leaving
    // the earlier setting in place; and the later of two assignments winning.
    const Case cases[] = {
        {"", "suspend", std::nullopt, "ignore"},
        {"[Login]\nHandleLidSwitch=ignore\n", "ignore", std::nullopt, "ignore"},
        {"[Login]\n  HandleLidSwitch = lock  \r\nHandleLidSwitchDocked=suspend\n", "lock", std::nullopt,
         "suspend"},
        {"[Login]\n#HandleLidSwitch=ignore\n;HandleLidSwitch=lock\n", "suspend", std::nullopt, "ignore"},
        {"[Other]\nHandleLidSwitch=ignore\n[Login]\nHandleLidSwitchExternalPower=ignore\n", "suspend",
         "ignore", "ignore"},
        {"[Login]\nHandleLidSwitch=doze\nHandleLidSwitchExternalPower=\n", "suspend", std::nullopt, "ignore"},
        {"[Login]\nHandleLidSwitch=hibernate\nHandleLidSwitch=poweroff\n", "poweroff", std::nullopt,
         "ignore"},
    };
    for (const auto& c : cases) {
        // Settings are changed in place, so each case needs a fresh object; otherwise a value from
        // one case would show up as the default of the next.
        LidSettings settings;
        applyLogindConf(settings, c.text);
        EXPECT_EQ(settings.lidSwitch, c.lidSwitch) << c.text;
        EXPECT_EQ(settings.onExternalPower, c.external) << c.text;
        EXPECT_EQ(settings.docked, c.docked) << c.text;
    }
}

// Files are applied in order of their names, whichever folder they are in, after the main file.
// The lid switch goes lock, poweroff (10), hibernate (20) and stays there: the 50-mine.conf under
// /etc sets only the docked action and hides the one saying halt. The 99 file does not end in
// .conf, or the result would be ignore.
TEST(LidAction, DropInsApplyByNameAndEtcHidesTheSameNameElsewhere) {
    test::TempDir root;
    put(root / "etc/systemd/logind.conf", "[Login]\nHandleLidSwitch=lock\n");
    put(root / "usr/lib/systemd/logind.conf.d/20-vendor.conf", "[Login]\nHandleLidSwitch=hibernate\n");
    put(root / "usr/lib/systemd/logind.conf.d/50-mine.conf", "[Login]\nHandleLidSwitch=halt\n");
    put(root / "etc/systemd/logind.conf.d/50-mine.conf", "[Login]\nHandleLidSwitchDocked=suspend\n");
    put(root / "run/systemd/logind.conf.d/10-first.conf", "[Login]\nHandleLidSwitch=poweroff\n");
    put(root / "etc/systemd/logind.conf.d/99-note.txt", "[Login]\nHandleLidSwitch=ignore\n");

    EXPECT_EQ(logindConfFiles(root.path()),
              (std::vector<std::string>{root / "etc/systemd/logind.conf",
                                        root / "run/systemd/logind.conf.d/10-first.conf",
                                        root / "usr/lib/systemd/logind.conf.d/20-vendor.conf",
                                        root / "etc/systemd/logind.conf.d/50-mine.conf"}));
    const LidSettings settings = readLidSettings(root.path());
    EXPECT_EQ(settings.lidSwitch, "hibernate");
    EXPECT_EQ(settings.docked, "suspend");
}

TEST(LidAction, ExternalDisplaysAndPowerAreCountedAsLogindDoes) {
    test::TempDir root;
    const auto connector = [&](const std::string& name, const char* enabled, const char* status) {
        put(root / ("sys/class/drm/" + name + "/enabled"), std::string(enabled) + "\n");
        put(root / ("sys/class/drm/" + name + "/status"), std::string(status) + "\n");
    };
    EXPECT_EQ(externalDisplays(root.path()), 0);
    // None of these count: the card's own folder without the two files, the built-in eDP panel, a
    // connector that is disabled and one with nothing plugged in.
    fs::create_directories(root / "sys/class/drm/card0");
    connector("card0-eDP-1", "enabled", "connected");
    connector("card0-DP-1", "disabled", "connected");
    connector("card0-DP-2", "enabled", "disconnected");
    EXPECT_EQ(externalDisplays(root.path()), 0);
    connector("card0-HDMI-A-1", "enabled", "connected");
    // A status of "unknown" counts as a display as long as the connector is enabled, which makes
    // two with the HDMI one.
    connector("card1-DVI-I-1", "enabled", "unknown");
    EXPECT_EQ(externalDisplays(root.path()), 2);

    test::TempDir power;
    EXPECT_TRUE(onExternalPower(power.path())); // nothing says otherwise
    // A battery is no external source, so its "0" says nothing and the answer stays true. The
    // mains adapter reading "0" is the first real evidence against.
    put(power / "sys/class/power_supply/BAT0/type", "Battery\n");
    put(power / "sys/class/power_supply/BAT0/online", "0\n");
    EXPECT_TRUE(onExternalPower(power.path()));
    put(power / "sys/class/power_supply/AC/type", "Mains\n");
    put(power / "sys/class/power_supply/AC/online", "0\n");
    EXPECT_FALSE(onExternalPower(power.path()));
    // One source online is enough: the USB one turns the answer back to true although the mains
    // adapter still reads "0".
    put(power / "sys/class/power_supply/ucsi-source-psy-USBC000:001/type", "USB\n");
    put(power / "sys/class/power_supply/ucsi-source-psy-USBC000:001/online", "1\n");
    EXPECT_TRUE(onExternalPower(power.path()));
}

TEST(LidAction, TheActionFollowsDockThenPowerAndOnlySleepActionsSleep) {
    LidSettings settings;
    settings.lidSwitch = "suspend";
    // The two flags are display, then power. A display picks the docked action whatever the power;
    // otherwise external power picks its own action if one is set, and the lid switch decides the
    // rest.
    EXPECT_EQ(lidAction(settings, false, false), "suspend");
    EXPECT_EQ(lidAction(settings, false, true), "suspend"); // unset: follows the lid switch
    EXPECT_EQ(lidAction(settings, true, true), "ignore");
    settings.onExternalPower = "lock";
    EXPECT_EQ(lidAction(settings, false, true), "lock");
    EXPECT_EQ(lidAction(settings, false, false), "suspend");

    for (const char* action : {"suspend", "hibernate", "hybrid-sleep", "suspend-then-hibernate"}) {
        EXPECT_TRUE(actionSleeps(action)) << action;
    }
    // Powering off or rebooting ends the session but is not sleep, so it must not be reported as
    // such.
    for (const char* action :
         {"ignore", "lock", "poweroff", "reboot", "halt", "kexec", "factory-reset", ""}) {
        EXPECT_FALSE(actionSleeps(action)) << action;
    }
}

// The expected value comes from lidAction and actionSleeps, fed the same facts the host was built
// from, so the version that reads the host cannot drift from the plain rules. Two docked actions,
// two lid actions, three power settings and four hosts make 48 combinations.
TEST(LidAction, ClosingTheLidReadsOnlyWhatTheSettingsMakeMatterAndAnswersAsLogindActs) {
    // Four hosts: an external display or not (bit 1), on external power or not (bit 0).
    std::array<test::TempDir, 4> hosts;
    for (int i = 0; i < 4; ++i) {
        // Every host has the same files and only two values differ. Host 2, binary 10, has the
        // display connected and runs on battery.
        test::writeTree(hosts[i].path(), {{"sys/class/power_supply/AC/type", "Mains\n"},
                                          {"sys/class/power_supply/AC/online", (i & 1) != 0 ? "1\n" : "0\n"},
                                          {"sys/class/drm/card0-HDMI-A-1/enabled", "enabled\n"},
                                          {"sys/class/drm/card0-HDMI-A-1/status",
                                           (i & 2) != 0 ? "connected\n" : "disconnected\n"}});
    }
    for (const char* docked : {"ignore", "suspend"}) {
        for (const char* lid : {"suspend", "lock"}) {
            for (const std::optional<std::string>& onPower :
                 {std::optional<std::string>(), std::optional<std::string>("ignore"),
                  std::optional<std::string>("hibernate")}) {
                // For example, with docked "ignore", lid "suspend" and power "ignore", only host 0
                // sleeps: host 1 takes the power action, and hosts 2 and 3 the docked one.
                const LidSettings settings{lid, onPower, docked};
                for (int i = 0; i < 4; ++i) {
                    const bool display = (i & 2) != 0;
                    const bool power = (i & 1) != 0;
                    EXPECT_EQ(closingLidSleeps(settings, hosts[i].path()),
                              actionSleeps(lidAction(settings, display, power)))
                        << docked << " " << lid << " " << onPower.value_or("unset") << " display " << display
                        << " power " << power;
                }
            }
        }
    }
}

TEST(InhibitorList, FindsOnlyABlockingLidAndSleepLockOfThePid) {
    // As logind answered for a real holder.
    const std::string real = R"json({"type":"a(ssssuu)","data":[[["sleep:handle-lid-switch","Owlstay",)json"
                             R"json("Keeping the Mac awake with the lid closed","block",0,9524]]]})json"
                             "\n";
    EXPECT_TRUE(listsLidInhibitor(real, 9524));
    EXPECT_FALSE(listsLidInhibitor(real, 9525));
    // Puts a shutdown lock of the same pid 7 in front of the one under test, so the search has to
    // go past the first row and cannot match on the pid alone.
    const auto one = [](const std::string& what, const std::string& mode) {
        return R"json({"type":"a(ssssuu)","data":[[["shutdown","x","y","delay",0,7],[")json" + what +
               R"json(","Owlstay","w",")json" + mode + R"json(",0,7]]]})json";
    };
    // Both locks must be in the one row, in either order, and in block mode, since a delay lock
    // only postpones sleep. The name ending in "-x" shows that whole items are compared, not parts
    // of the text.
    EXPECT_TRUE(listsLidInhibitor(one("handle-lid-switch:sleep", "block"), 7));
    EXPECT_FALSE(listsLidInhibitor(one("sleep", "block"), 7));
    EXPECT_FALSE(listsLidInhibitor(one("handle-lid-switch", "block"), 7));
    EXPECT_FALSE(listsLidInhibitor(one("sleep:handle-lid-switch", "delay"), 7));
    EXPECT_FALSE(listsLidInhibitor(one("sleep:handle-lid-switch-x", "block"), 7));
    for (const char* bad :
         {"", "Failed to connect to bus", "{}", R"json({"data":[]})json", R"json({"data":[[["a"]]]})json",
          R"json({"data":[[["sleep:handle-lid-switch","O","w","block",0,-7]]]})json"}) {
        EXPECT_FALSE(listsLidInhibitor(bad, 7)) << bad;
    }
}

TEST(HelperSettings, FixturesCountOnlyInTestModeAndNeverUnderSudoOrPkexec) {
    // Answers from a copy of the map, so the cases never touch the real environment and cannot
    // affect one another.
    const auto lookup = [](std::map<std::string, std::string> vars) -> EnvLookup {
        return [vars](std::string_view name) -> std::optional<std::string> {
            auto found = vars.find(std::string(name));
            return found == vars.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
    };
    std::map<std::string, std::string> fixture{{"OWL_HOST_ROOT", "/tmp/host"},
                                               {"OWL_DRY_TOOLS", "/tmp"},
                                               {"OWL_PRETEND_ROOT", "1"},
                                               {"XDG_RUNTIME_DIR", "/run/user/1000"}};
    // OWL_DRY_SLEEP is not set yet, so the OWL_ variables are ignored while XDG_RUNTIME_DIR still
    // counts. The user's own holder works in the user's folder and has root's folder as the other
    // one.
    const HelperSettings real = helperSettings(lookup(fixture));
    EXPECT_EQ(real.hostRoot, "");
    EXPECT_EQ(real.stateFolder, "/run/owlstay");
    EXPECT_EQ(real.userFolder, "/run/user/1000/owlstay");
    EXPECT_EQ(real.ownHolder().stateFolder, "/run/user/1000/owlstay");
    EXPECT_EQ(real.ownHolder().otherFolder, "/run/owlstay");
    EXPECT_EQ(real.ownHolder().holderOwner, ::getuid());
    EXPECT_EQ(real.host("/sys/class/drm"), "/sys/class/drm");
    EXPECT_EQ(fs::path(real.tools.path("owlstay-holder")).filename(), "owlstay-holder");
    EXPECT_EQ(fs::path(real.tools.path("owlstay-holder")).parent_path(),
              fs::read_symlink("/proc/self/exe").parent_path())
        << "beside the helper itself, never from the environment";
    EXPECT_EQ(real.asker, ::getuid());
    EXPECT_FALSE(real.pretendRoot);
    EXPECT_EQ(real.lockWait, std::chrono::seconds(10)) << "the wait for another switch the README promises";

    // This one variable makes the same fixture count: paths gain the host root, and the user
    // folder comes from there too instead of XDG_RUNTIME_DIR. FakeHost::ownState() names the same
    // place.
    fixture["OWL_DRY_SLEEP"] = "1";
    const HelperSettings test = helperSettings(lookup(fixture));
    EXPECT_EQ(test.lockWait, std::chrono::seconds(10));
    auto quick = fixture;
    quick["OWL_LOCK_WAIT_MS"] = "250";
    EXPECT_EQ(helperSettings(lookup(quick)).lockWait, std::chrono::milliseconds(250));
    EXPECT_EQ(test.host("/sys/class/drm"), "/tmp/host/sys/class/drm");
    EXPECT_EQ(test.stateFolder, "/tmp/host/run/owlstay");
    EXPECT_EQ(test.userFolder, "/tmp/host/run/user/owlstay");
    EXPECT_EQ(test.pretendRoot, true);
    EXPECT_TRUE(test.callerIsRoot());

    // OWL_DRY_SLEEP is still set in these copies, yet either variable alone turns test mode off
    // again.
    for (const char* elevator : {"SUDO_UID", "PKEXEC_UID"}) {
        auto elevated = fixture;
        elevated[elevator] = "1000";
        const HelperSettings settings = helperSettings(lookup(elevated));
        EXPECT_EQ(settings.stateFolder, "/run/owlstay") << elevator;
        EXPECT_EQ(settings.userFolder, "") << elevator << ": root never writes where the caller says";
        EXPECT_FALSE(settings.pretendRoot) << elevator;
        EXPECT_EQ(settings.asker, 1000u) << elevator << ": the user root switches for";
    }
    // The session id becomes the end of a file name in rememberPath, so one with a slash, which
    // could lead out of the folder, is dropped, as is one of 33 characters.
    for (const auto& [id, session] : std::vector<std::pair<std::string, std::string>>{
             {"c2", "c2"}, {"17", "17"}, {"../x", ""}, {"", ""}, {std::string(33, '1'), ""}}) {
        auto vars = fixture;
        vars["XDG_SESSION_ID"] = id;
        EXPECT_EQ(helperSettings(lookup(vars)).session, session) << id;
        vars["SUDO_UID"] = "1000";
        EXPECT_EQ(helperSettings(lookup(vars)).session, "") << id << ": no own holder under sudo";
    }
    for (const char* odd : {"", "relative/dir", "/"}) {
        auto vars = fixture;
        // In test mode the user folder would come from the host root, and the odd values would not
        // be looked at.
        vars.erase("OWL_DRY_SLEEP");
        vars["XDG_RUNTIME_DIR"] = odd;
        EXPECT_EQ(helperSettings(lookup(vars)).userFolder, "") << odd;
    }
}

TEST(SwitchPath, RootCallersAndSessionsWithoutARuntimeFolderTakeTheRootSwitchElseLogindDecides) {
    using P = SwitchPath;
    // Order of precedence: a root caller takes the root switch even if "own" is remembered, and so
    // does a user without a runtime folder. Only after both does the remembered answer count, and
    // without one nothing is settled.
    const struct {
        bool root;
        bool runtime;
        std::optional<P> remembered;
        std::optional<P> expected; // absent: ask logind
    } cases[] = {
        {true, true, P::own, P::root},   {true, false, std::nullopt, P::root},
        {false, false, P::own, P::root}, {false, true, std::nullopt, std::nullopt},
        {false, true, P::own, P::own},   {false, true, P::root, P::root},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settledPath(PathFacts{c.root, c.runtime, c.remembered}), c.expected)
            << c.root << c.runtime << (c.remembered ? switchPathName(*c.remembered) : "-");
    }
}

TEST(SwitchPath, AnAnswerIsReusedForAMinuteOnlyAndOnlyWhenWellFormed) {
    test::TempDir dir;
    HelperSettings settings;
    settings.userFolder = dir / "owlstay";
    settings.user = ::getuid();
    EXPECT_EQ(rememberedPath(settings, std::time(nullptr)), std::nullopt);
    // The folder does not exist yet; rememberPath has to make it, closed to everyone but the
    // owner.
    rememberPath(settings, SwitchPath::root);
    struct stat st {};
    ASSERT_EQ(::stat(settings.userFolder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string file = settings.userFolder + "/switch";
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Ages are measured from the file's own time, so the limits below can be tested to the second
    // without waiting.
    const std::time_t at = st.st_mtime;
    EXPECT_EQ(rememberedPath(settings, at), SwitchPath::root);
    EXPECT_EQ(rememberedPath(settings, at + pathAnswerLifetime - 1), SwitchPath::root);
    EXPECT_EQ(rememberedPath(settings, at + pathAnswerLifetime), std::nullopt) << "stale";
    EXPECT_EQ(rememberedPath(settings, at - 5), std::nullopt) << "from the future: the clock went back";
    EXPECT_NE(rememberedPath(settings, at - 1), std::nullopt)
        << "a file's finer clock may read a second ahead of time()";
    // Replaces the earlier answer. If the clock moves on a second meanwhile, "at" is one behind
    // the new file, which the allowance just tested still accepts.
    rememberPath(settings, SwitchPath::own);
    EXPECT_EQ(rememberedPath(settings, at), SwitchPath::own);
    test::writeFile(file, "maybe\n");
    EXPECT_EQ(rememberedPath(settings, at), std::nullopt);
    // Each login session keeps its own: a refusal over SSH leaves the desktop's answer alone.
    settings.session = "c2";
    EXPECT_EQ(rememberedPath(settings, at), std::nullopt);
    rememberPath(settings, SwitchPath::root);
    EXPECT_TRUE(std::filesystem::exists(file + "-c2"));
    // The answer just stored for c2 must not serve another session, so this one starts with none.
    settings.session = "3";
    EXPECT_EQ(rememberedPath(settings, at), std::nullopt);
    // helperSettings leaves this folder empty under sudo or pkexec, so both functions have to cope
    // with having no place to write or read.
    settings.userFolder.clear();
    rememberPath(settings, SwitchPath::own); // nowhere to keep it: nothing happens
    EXPECT_EQ(rememberedPath(settings, at), std::nullopt);
}

} // namespace
} // namespace owl
