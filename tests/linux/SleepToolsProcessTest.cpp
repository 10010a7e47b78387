/*
 * Runs the pmset and ioreg helpers as real processes against a fake host, and checks the sleep
 * switch they share. Switching on starts a detached holder process that keeps a logind inhibitor,
 * and records its pid and start time in a state folder, one for root and one for the user.
 * Readings go by those records and by logind's list; switching off ends the holder and removes its
 * record. Marker files in the tools folder, such as refuse, unlisted or slow, make the fake logind
 * and holder misbehave. One test compares the app's in-process reading with the helpers' output.
 */
#include "base/Names.h"
#include "linux/InProcessSleepSwitch.h"
#include "linux/SleepHolder.h"
#include "linux/SleepSwitch.h"
#include "logic/PmsetParsing.h"
#include "system/ToolTable.h"
#include "tests/linux/SleepToolsFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeBusctl.h"
#include "tests/support/FakeInhibitors.h"
#include "tests/support/FakeSleepSwitch.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <sys/file.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include <functional>
#include <thread>

namespace owl {
namespace {

namespace fs = std::filesystem;

const std::string pmsetTool = OWL_PMSET;
const std::string ioregTool = OWL_IOREG;
// The query these tests put to the ioreg helper. No arguments at all give the same answer, while
// others, such as -l, are refused.
const std::vector<std::string> registryArgs{"-r", "-k", "AppleClamshellState", "-d", "4"};

class SleepTools : public ::testing::Test {
protected:
    // The helpers look for their tools in the fake host's folder, so the fake holder is copied
    // there under the name they start, and busctl is replaced by a script.
    void SetUp() override {
        fs::copy_file(OWL_FAKE_INHIBIT, host.tools() + "/owlstay-holder");
        ::chmod((host.tools() + "/owlstay-holder").c_str(), 0755);
        host.tool("busctl", test::fakeBusctl);
    }
    void TearDown() override {
        // Switches off as both users, because a user's switch-off does not end root's holder. The
        // results are ignored: after many tests there is nothing left to end.
        host.run(pmsetTool, {"-a", "disablesleep", "0"}, asUser);
        host.run(pmsetTool, {"-a", "disablesleep", "0"}, asRoot);
        // No pid file reads as 0, which ends the clean-up here. Passing 0 on would matter: kill
        // would then signal this test's whole process group.
        if (auto pid = fakePid()) {
            ::kill(pid, SIGKILL);
        }
    }

    // Acts as root unless told otherwise. A caller that passes its own map replaces the default
    // entirely, so it has to repeat OWL_PRETEND_ROOT if it still wants root.
    RunResult pmset(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& extra = {{"OWL_PRETEND_ROOT", "1"}}) {
        return host.run(pmsetTool, args, extra);
    }
    RunResult ioreg() { return host.run(ioregTool, registryArgs); }

    // The test-mode environment for a helper this test starts itself.
    std::map<std::string, std::optional<std::string>> helperEnvironment() const {
        // Matches what FakeHost::run sets and clears, for helpers that a test must signal while
        // they run. An entry without a value stands for a variable to be unset. The lock wait is
        // capped at 3 seconds, so a blocked switch fails instead of hanging the test.
        return {
            {"SUDO_UID", std::nullopt},       {"PKEXEC_UID", std::nullopt}, {"DISPLAY", std::nullopt},
            {"XDG_SESSION_ID", std::nullopt}, {"OWL_DRY_SLEEP", "1"},       {"OWL_HOST_ROOT", host.root()},
            {"OWL_DRY_TOOLS", host.tools()},  {"OWL_PRETEND_ROOT", "1"},    {"OWL_LOCK_WAIT_MS", "3000"}};
    }
    // The state letter from /proc, such as T for stopped, or X when the process is gone.
    char state(pid_t pid) const {
        const auto stat = readProcStat(pid);
        return stat ? stat->state : 'X';
    }
    // Empty when the output carries no setting at all, which the tests keep apart from a setting
    // that is off.
    std::optional<bool> pmsetReading() { return sleepDisabledFromPmset(pmset({"-g"}).output); }

    // The pid the fake holder wrote down for itself, independent of the helper's record; 0 when
    // the file is missing or still empty.
    pid_t fakePid() const {
        std::ifstream in(host.tools() + "/inhibit.pid");
        pid_t pid = 0;
        in >> pid;
        return pid;
    }
    // Reads root's record only. The user's lies in the other state folder and is parsed where a
    // test needs it.
    std::optional<HolderRecord> record() const {
        return parseHolderRecord(test::readFile(host.state() + "/holder"));
    }
    // A killed holder becomes a child of this process and stays in /proc as a zombie until it is
    // reaped, so a zombie counts as ended.
    bool running(pid_t pid) const {
        const auto stat = readProcStat(pid);
        return stat && stat->state != 'Z';
    }

    const std::map<std::string, std::string> asRoot{{"OWL_PRETEND_ROOT", "1"}};
    const std::map<std::string, std::string> asUser{{"OWL_PRETEND_ROOT", "0"}};
    test::FakeHost host;
};

TEST_F(SleepTools, DisableSleepStartsOneDetachedHolderAndEnableEndsIt) {
    EXPECT_EQ(pmset({"-g"}).output, "System-wide power settings:\n SleepDisabled\t\t0\n");
    const RunResult on = pmset({"-a", "disablesleep", "1"});
    ASSERT_EQ(on.status, 0) << on.output;
    EXPECT_EQ(on.output, "");
    EXPECT_EQ(pmset({"-g"}).output, "System-wide power settings:\n SleepDisabled\t\t1\n");

    const pid_t holder = fakePid();
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(record());
    // The record has to agree with the pid the holder wrote itself and with the start time in
    // /proc. The pair identifies the process even after its pid has been given to another one.
    EXPECT_EQ(record()->pid, holder);
    EXPECT_EQ(record()->startTime, readProcStat(holder)->startTime);
    EXPECT_NE(::getsid(holder), ::getsid(0)); // its own session, not the caller's
    EXPECT_EQ(test::readFile(host.tools() + "/inhibit.args"), host.state() + "\n")
        << "the holder of this folder";

    struct stat st {};
    ASSERT_EQ(::stat(host.state().c_str(), &st), 0);
    // Others may enter the folder and read the record, but not change it. A user's reading depends
    // on that to see root's holder.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_EQ(::stat((host.state() + "/holder").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    EXPECT_EQ(pmset({"-a", "disablesleep", "1"}).status, 0);
    EXPECT_EQ(record()->pid, holder) << "a second switch-on keeps the running holder";

    const RunResult off = pmset({"-a", "disablesleep", "0"});
    EXPECT_EQ(off.status, 0) << off.output;
    EXPECT_FALSE(running(holder));
    EXPECT_FALSE(fs::exists(host.state() + "/holder"));
    EXPECT_EQ(pmsetReading(), false);
    // Switching off what is already off succeeds, so callers need not read the setting first.
    EXPECT_EQ(pmset({"-a", "disablesleep", "0"}).status, 0);
}

// A switch that finds a holder another switch started succeeds only once logind lists it: one that
// logind never lists (its starter then ends it) is no success for anyone.
TEST_F(SleepTools, AHolderAnotherSwitchStartedCountsOnlyOnceLogindListsIt) {
    ASSERT_EQ(pmset({"-a", "disablesleep", "1"}).status, 0);
    const pid_t holder = fakePid();
    // From here the fake logind leaves the holder out of its list, although the process runs and
    // its record is intact.
    test::writeFile(host.tools() + "/unlisted", "");
    const RunResult second = pmset({"-a", "disablesleep", "1"});
    EXPECT_NE(second.status, 0);
    EXPECT_NE(second.output.find("logind does not list the sleep inhibitor"), std::string::npos)
        << second.output;
    EXPECT_TRUE(running(holder)) << "the holder it did not start is its starter's to end";

    fs::remove(host.tools() + "/unlisted");
    const RunResult listed = pmset({"-a", "disablesleep", "1"});
    EXPECT_EQ(listed.status, 0) << listed.output;
    // Once the holder is listed again, the switch accepts the one that is running and starts no
    // other.
    EXPECT_EQ(record()->pid, holder);
}

TEST_F(SleepTools, AHolderThatIsGoneOrAReusedPidReadsAsOff) {
    ASSERT_EQ(pmset({"-a", "disablesleep", "1"}).status, 0);
    const pid_t holder = fakePid();
    ::kill(holder, SIGKILL);
    ASSERT_TRUE(test::eventually([&] { return !running(holder); }));
    EXPECT_EQ(pmsetReading(), false);
    EXPECT_EQ(registryFlag(ioreg().output, "SleepDisabled"), false);

    // A pid now used by another process (this one) with a different start time.
    const auto self = readProcStat(::getpid());
    // The pid is alive but the start time is 7 off, so the record cannot mean this process and the
    // setting reads as off.
    test::writeFile(host.state() + "/holder", holderRecordText({::getpid(), self->startTime + 7}));
    EXPECT_EQ(pmsetReading(), false);

    // Switching on again replaces the stale record with a new holder.
    ASSERT_EQ(pmset({"-a", "disablesleep", "1"}).status, 0);
    EXPECT_NE(fakePid(), holder);
    EXPECT_EQ(pmsetReading(), true);
    EXPECT_EQ(registryFlag(ioreg().output, "SleepDisabled"), true);
    ASSERT_EQ(pmset({"-a", "disablesleep", "0"}).status, 0);

    // A stale record whose pid now names another live program: switching off forgets the record
    // and never signals that program.
    test::ChildProcess other("/bin/sleep", {"60"}, {});
    // The start time comes from /proc, so the new process has to show up there before a record can
    // be made for it.
    ASSERT_TRUE(test::eventually([&] { return readProcStat(other.pid()).has_value(); }));
    test::writeFile(host.state() + "/holder",
                    holderRecordText({other.pid(), readProcStat(other.pid())->startTime + 7}));
    const RunResult off = pmset({"-a", "disablesleep", "0"});
    EXPECT_EQ(off.status, 0) << off.output;
    EXPECT_FALSE(fs::exists(host.state() + "/holder"));
    // Gives a wrongly sent signal time to take effect before the check below.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(running(other.pid())) << "an unrelated program was signalled";
}

TEST_F(SleepTools, AUserSwitchesWithAnOwnHolderWhereLogindGrantsIt) {
    // "-g switch" tells who can switch: "own" for the user's own holder, "root" when the root
    // switch is needed.
    EXPECT_EQ(pmset({"-g", "switch"}, asUser).output, "own\n");
    EXPECT_TRUE(fs::exists(host.tools() + "/probe.args")) << "logind was asked with a trial inhibitor";
    // The trial leaves probe.args, whereas a real holder leaves inhibit.args, so asking has
    // started no holder.
    EXPECT_FALSE(fs::exists(host.tools() + "/inhibit.args"));

    const RunResult on = pmset({"-a", "disablesleep", "1"}, asUser);
    ASSERT_EQ(on.status, 0) << on.output;
    // An ordinary user's record goes to the user's folder, which only that user may enter (0700
    // below), and not to the folder that root's switch uses.
    const auto own = parseHolderRecord(test::readFile(host.ownState() + "/holder"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->pid, fakePid());
    EXPECT_FALSE(fs::exists(host.state())) << "the root holder's folder is left alone";
    struct stat st {};
    ASSERT_EQ(::stat(host.ownState().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Every reader, the user's or root's, sees the setting on.
    EXPECT_EQ(sleepDisabledFromPmset(pmset({"-g"}, asUser).output), true);
    EXPECT_EQ(pmsetReading(), true);
    EXPECT_EQ(registryFlag(ioreg().output, "SleepDisabled"), true);

    // The user needs no root to switch off a holder the user started.
    const RunResult off = pmset({"-a", "disablesleep", "0"}, asUser);
    EXPECT_EQ(off.status, 0) << off.output;
    EXPECT_FALSE(running(own->pid));
    EXPECT_EQ(pmsetReading(), false);
    EXPECT_EQ(pmset({"-g", "switch"}).output, "root\n") << "root always takes the root switch";
}

TEST_F(SleepTools, TheAppReadsInItsOwnProcessWhatTheHelpersReport) {
    // The helpers' reading for this host, as the app makes it (no child).
    HelperSettings settings;
    // These are the same folders the helpers derive from their environment, so both sides read the
    // same records. The fake holders run under this test's own user, hence the user and owner ids.
    settings.hostRoot = host.root();
    settings.stateFolder = host.state();
    settings.userFolder = host.ownState();
    settings.user = ::getuid();
    settings.holderOwner = ::geteuid();
    settings.tools = withDryTools(linuxTools(""), host.tools());
    auto logind = std::make_unique<test::FakeInhibitors>();
    test::FakeInhibitors& listed = *logind;
    test::FakeSleepSwitch helpers;
    // Moved by hand, so the minute for which answers are kept passes without waiting.
    double clock = 1000;
    InProcessSleepSwitch app(helpers, settings, std::move(logind), [&] { return clock; });
    const auto minuteLater = [&] { clock += InProcessSleepSwitch::keptFor; };

    // Reads both values in the app and through the helpers and requires them to agree; the label
    // names the stage in a failure message.
    const auto agree = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(app.readSleepDisabled(), pmsetReading());
        EXPECT_EQ(app.readLid(), lidFromRegistry(ioreg().output));
    };
    agree("nothing held, no lid");
    EXPECT_EQ(app.readSleepDisabled(), false);
    // The app has read the setting twice by now, once inside agree and once above, and the second
    // reading used the kept answer.
    EXPECT_EQ(listed.asked, 1)
        << "no record settles it, so logind's list is asked, in process, once a minute";
    // The kept answer now lies 5 seconds in the future. Judged by age alone it would seem fresh,
    // and after a large step back it would stay so for a long time.
    clock -= 5;
    EXPECT_EQ(app.readSleepDisabled(), false);
    EXPECT_EQ(listed.asked, 2) << "a clock gone back asks again";
    // No list stands for a logind that cannot be asked, unlike the empty list further down, which
    // says that nothing is held.
    listed.all = std::nullopt;
    minuteLater();
    EXPECT_EQ(app.readSleepDisabled(), false) << "without logind nothing is held through it";
    EXPECT_EQ(app.readSleepDisabled(), false);
    EXPECT_EQ(listed.asked, 3) << "a logind that cannot be asked is not tried again within the minute";
    listed.all = std::vector<Inhibitor>{};
    minuteLater();

    host.file("/proc/acpi/button/lid/LID0/state", "state:      closed\n");
    ASSERT_EQ(pmset({"-a", "disablesleep", "1"}, asUser).status, 0);
    agree("the own holder, lid closed");
    EXPECT_EQ(app.readSleepDisabled(), true);
    // The first value says that the lid is closed, the second that closing it would put the
    // machine to sleep.
    EXPECT_EQ(app.readLid(), (Lid{true, true}));
    ASSERT_EQ(pmset({"-a", "disablesleep", "0"}, asUser).status, 0);

    host.file("/etc/systemd/logind.conf", "[Login]\nHandleLidSwitch=ignore\n");
    // The file already says ignore, but the app still goes by the settings it read before; after
    // the minute the second value turns false.
    EXPECT_EQ(app.readLid(), (Lid{true, true})) << "logind's settings are read once a minute";
    minuteLater();
    ASSERT_EQ(pmset({"-a", "disablesleep", "1"}).status, 0);
    agree("root's holder, closing the lid ignored");
    EXPECT_EQ(app.readLid(), (Lid{true, false}));
    ASSERT_EQ(pmset({"-a", "disablesleep", "0"}).status, 0);
    agree("off again");
    // The fake switch notes each call made to it, so an empty list shows that the app answered
    // from files and logind's list alone.
    EXPECT_TRUE(helpers.calls.empty()) << "reading never runs the helpers";
}

TEST_F(SleepTools, ASessionLogindRefusesIsSentToTheRootSwitch) {
    host.tool("refuse", "");
    EXPECT_EQ(pmset({"-g", "switch"}, asUser).output, "root\n");
    // The answer is kept a while, so the next switch goes straight to root without another try.
    RunResult on = pmset({"-a", "disablesleep", "1"}, asUser);
    // A status of its own lets the caller tell "ask root" from a plain failure, which is 1.
    EXPECT_EQ(on.status, Statuses::pmsetNeedsRoot);
    EXPECT_NE(on.output.find("the root switch (sudo) is needed"), std::string::npos) << on.output;
    // No holder was tried: the refusal remembered from the question above was enough.
    EXPECT_FALSE(fs::exists(host.tools() + "/inhibit.args"));

    // Forgetting the answer makes the switch try for real, so the output now carries logind's own
    // reason, and the refusal is remembered anew.
    fs::remove(host.ownState() + "/switch");
    on = pmset({"-a", "disablesleep", "1"}, asUser);
    EXPECT_EQ(on.status, Statuses::pmsetNeedsRoot);
    EXPECT_NE(on.output.find("Access denied"), std::string::npos) << on.output;
    EXPECT_FALSE(fs::exists(host.ownState() + "/holder"));
    EXPECT_EQ(test::readFile(host.ownState() + "/switch"), "root\n");

    // Root's holder is on: the user's switch-off ends its own part and hands the rest to root.
    fs::remove(host.tools() + "/refuse");
    ASSERT_EQ(pmset({"-a", "disablesleep", "1"}, asRoot).status, 0);
    // The user has no holder here and root's is out of reach, so the switch-off reports that root
    // is needed and the setting stays on.
    const RunResult off = pmset({"-a", "disablesleep", "0"}, asUser);
    EXPECT_EQ(off.status, Statuses::pmsetNeedsRoot);
    EXPECT_NE(off.output.find("only root can end it"), std::string::npos) << off.output;
    EXPECT_EQ(pmsetReading(), true);
    EXPECT_EQ(pmset({"-a", "disablesleep", "0"}, asRoot).status, 0);
    EXPECT_EQ(pmsetReading(), false);
}

// Only a refusal is remembered: a bus that timed out says nothing about what the session may do, so
// the next switch asks logind again instead of being sent to root for a minute.
TEST_F(SleepTools, ATimeOutIsNotRememberedAsARefusal) {
    host.tool("time-out", "");
    EXPECT_EQ(pmset({"-g", "switch"}, asUser).output, "root\n") << "this time";
    // The answer "root" was given for this call only; a file here would keep sending the session
    // to root after the bus recovers.
    EXPECT_FALSE(fs::exists(host.ownState() + "/switch"));
    // The trial writes this file, so its return below shows that logind was asked a second time.
    fs::remove(host.tools() + "/probe.args");
    EXPECT_EQ(pmset({"-g", "switch"}, asUser).output, "root\n");
    EXPECT_TRUE(fs::exists(host.tools() + "/probe.args")) << "asked again";

    fs::remove(host.tools() + "/time-out");
    EXPECT_EQ(pmset({"-g", "switch"}, asUser).output, "own\n");
    EXPECT_EQ(test::readFile(host.ownState() + "/switch"), "own\n");
    // A switch-on that times out leaves the remembered answer as it was.
    host.tool("time-out", "");
    const RunResult on = pmset({"-a", "disablesleep", "1"}, asUser);
    EXPECT_EQ(on.status, Statuses::pmsetNeedsRoot);
    EXPECT_NE(on.output.find("Connection timed out"), std::string::npos) << on.output;
    // A time-out neither overwrites the kept "own" nor deletes it, so the next switch can still
    // try the user's own holder.
    EXPECT_EQ(test::readFile(host.ownState() + "/switch"), "own\n");
}

TEST_F(SleepTools, AnInhibitorThatFailsEndsTheSwitchWithTheReasonAndNoRecord) {
    struct Case {
        const char* name;
        // The rows depend on their order: the second removes the refusal before it hides the
        // holder from logind's list, and the third undoes that before it breaks the holder.
        std::function<void()> arrange; // undone by the next row's arrangement or left for the last
        std::string message;
    };
    const std::vector<Case> cases = {
        {"refused", [&] { test::writeFile(host.tools() + "/refuse", ""); },
         "Failed to inhibit: Access denied"},
        {"not listed by logind",
         [&] {
             fs::remove(host.tools() + "/refuse");
             test::writeFile(host.tools() + "/unlisted", "");
         },
         "logind does not list the sleep inhibitor"},
        {"cannot start",
         [&] {
             fs::remove(host.tools() + "/unlisted");
             // The script's interpreter does not exist, so starting it fails in the system call
             // itself and no holder ever runs.
             host.tool("owlstay-holder", "#!/nonexistent/interpreter\n");
         },
         "cannot start the sleep inhibitor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const RunResult on = pmset({"-a", "disablesleep", "1"});
        EXPECT_EQ(on.status, 1);
        EXPECT_NE(on.output.find(c.message), std::string::npos) << on.output;
        EXPECT_FALSE(fs::exists(host.state() + "/holder"));
        EXPECT_EQ(pmsetReading(), false);
        // Matters most in the second row, where a holder did start and has to be ended by the
        // switch that started it. A pid of 0 names no process in /proc, so the check also holds
        // where none wrote its pid.
        EXPECT_FALSE(running(fakePid())) << "a holder that was started is ended again";
    }
}

TEST_F(SleepTools, AnUnreadableStateIsNoAnswer) {
    // A folder, a FIFO, a link (to a device that never ends, or to a record that looks right) or an
    // oversized file where the record belongs: no answer, at once, and nobody is signalled.
    const std::string record = host.state() + "/holder";
    // A valid record of this very test process is planted behind a link below. A helper that
    // followed the link would take the test for the holder, and the switch-off would signal it.
    const auto self = readProcStat(::getpid());
    const std::pair<const char*, std::function<void()>> planted[] = {
        {"a folder", [&] { fs::create_directories(record); }},
        {"a FIFO", [&] { ::mkfifo(record.c_str(), 0644); }},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", record); }},
        {"a link to a record",
         [&] {
             test::writeFile(host.state() + "/elsewhere", holderRecordText({::getpid(), self->startTime}));
             fs::create_symlink(host.state() + "/elsewhere", record);
         }},
        {"an oversized file", [&] { test::writeFile(record, std::string(64 * 1024, '\n')); }},
    };
    for (const auto& [what, plant] : planted) {
        SCOPED_TRACE(what);
        fs::create_directories(host.state());
        plant();
        // If the helper blocks on the FIFO or the endless device, timeout ends it with status 124,
        // so the expected 1 also shows that the helper gave up by itself.
        const RunResult read = host.run("/usr/bin/timeout", {"10", pmsetTool, "-g"}, asRoot);
        EXPECT_EQ(read.status, 1) << read.output;
        EXPECT_EQ(sleepDisabledFromPmset(read.output), std::nullopt);
        std::vector<std::string> registry{"10", ioregTool};
        registry.insert(registry.end(), registryArgs.begin(), registryArgs.end());
        const RunResult flags = host.run("/usr/bin/timeout", registry);
        // With no setting in either output the combined reading stays unknown, which callers must
        // not mistake for off.
        EXPECT_EQ(sleepDisabledFallback(read.output, flags.output), std::nullopt);
        EXPECT_EQ(registryFlag(flags.output, "SleepDisabled"), std::nullopt);
        // Switching off fails as well: with an unreadable record the helper cannot say which
        // process to end.
        EXPECT_EQ(host.run("/usr/bin/timeout", {"10", pmsetTool, "-a", "disablesleep", "0"}, asRoot).status,
                  1);
        // Removes the link itself and not its target, and an empty folder just as well. The second
        // removal does nothing in the rounds that made no such file.
        fs::remove(record);
        fs::remove(host.state() + "/elsewhere");
    }
}

TEST_F(SleepTools, OtherArgumentsGetTheUsageText) {
    // Covers a missing, an extra and a wrong argument, and none at all. Some rows contain a
    // complete switch-on, which must not be carried out because of what surrounds it.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"-g", "extra"},
                                               {"-a", "disablesleep"},
                                               {"-a", "disablesleep", "2"},
                                               {"-b", "disablesleep", "1"},
                                               {"sleep"},
                                               {"-a", "disablesleep", "1", "now"}}) {
        const RunResult result = pmset(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.output.starts_with("Usage: pmset -g\n")) << result.output;
    }
    // None of the refused command lines got as far as starting a holder.
    EXPECT_FALSE(fs::exists(host.tools() + "/inhibit.args"));
    EXPECT_EQ(host.run(ioregTool, {"-l"}).status, 1);
}

TEST_F(SleepTools, SleepNowSuspendsThroughSystemctl) {
    // The fake notes its arguments and exits with 3, an unusual status that can reach the caller
    // only if the helper passes systemctl's result on.
    host.tool("systemctl", "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/systemctl.args\"\nexit 3\n");
    EXPECT_EQ(pmset({"sleepnow"}).status, 3);
    EXPECT_EQ(test::readFile(host.tools() + "/systemctl.args"), "suspend\n");
}

TEST_F(SleepTools, DisplaySleepNowNeedsX11WithDpms) {
    // The test environment clears DISPLAY, so the helper has to stop before it runs xset.
    const RunResult noDisplay = pmset({"displaysleepnow"});
    EXPECT_EQ(noDisplay.status, 1);
    EXPECT_NE(noDisplay.output.find("no X11 display"), std::string::npos) << noDisplay.output;

    const std::map<std::string, std::string> display{{"DISPLAY", ":7"}};
    // Makes an xset that logs each call and answers "q" with the given text, so a test decides
    // what the display claims to support.
    const auto xset = [&](const char* query) {
        host.tool("xset", std::string("#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/xset.args\"\n"
                                      "[ \"$1\" = q ] && printf '%s\\n' '") +
                              query + "'\nexit 0\n");
    };
    xset("Server does not have the DPMS Extension");
    const RunResult incapable = pmset({"displaysleepnow"}, display);
    EXPECT_EQ(incapable.status, 1);
    EXPECT_NE(incapable.output.find("does not support DPMS"), std::string::npos) << incapable.output;

    // Drops the calls logged by the run before, so the comparison below sees this run's calls
    // alone.
    fs::remove(host.tools() + "/xset.args");
    xset("DPMS (Energy Star):\n  Display is capable of DPMS\n  DPMS is Enabled");
    const RunResult off = pmset({"displaysleepnow"}, display);
    EXPECT_EQ(off.status, 0) << off.output;
    // The order is fixed: first the question whether the display can do DPMS, then the command
    // that turns it off.
    EXPECT_EQ(test::readFile(host.tools() + "/xset.args"), "q\ndpms force off\n");
}

TEST_F(SleepTools, IoregReportsTheLidItsActionAndTheSetting) {
    // No lid: the clamshell line is left out and the lid reads as unknown.
    const RunResult none = ioreg();
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.output, "+-o PowerState  <class OwlstayPowerState>\n  {\n"
                           "    \"AppleClamshellCausesSleep\" = Yes\n    \"SleepDisabled\" = No\n  }\n");
    EXPECT_EQ(lidFromRegistry(none.output), std::nullopt);
    // Without arguments the helper prints the same text.
    EXPECT_EQ(host.run(ioregTool, {}).output, none.output);

    // A lid that cannot report its state is treated like a missing one: unknown, neither open nor
    // closed.
    host.file("/proc/acpi/button/lid/LID0/state", "state:      unsupported\n");
    EXPECT_EQ(lidFromRegistry(ioreg().output), std::nullopt);

    host.file("/proc/acpi/button/lid/LID0/state", "state:      open\n");
    EXPECT_EQ(lidFromRegistry(ioreg().output), (Lid{false, true}));
    host.file("/proc/acpi/button/lid/LID0/state", "state:      closed\n");
    EXPECT_EQ(lidFromRegistry(ioreg().output), (Lid{true, true}));

    // An external display docks the machine: logind ignores the lid then.
    host.file("/sys/class/drm/card0-HDMI-A-1/enabled", "enabled\n");
    host.file("/sys/class/drm/card0-HDMI-A-1/status", "connected\n");
    EXPECT_EQ(lidFromRegistry(ioreg().output), (Lid{true, false}));
    EXPECT_NE(ioreg().output.find("    \"AppleClamshellCausesSleep\" = No\n"), std::string::npos);
    // Ends the docked state, so the changes that follow can come only from the power supply and
    // its own lid action.
    host.file("/sys/class/drm/card0-HDMI-A-1/status", "disconnected\n");

    // On power with a lid action of its own.
    host.file("/etc/systemd/logind.conf", "[Login]\nHandleLidSwitchExternalPower=ignore\n");
    host.file("/sys/class/power_supply/AC/type", "Mains\n");
    host.file("/sys/class/power_supply/AC/online", "1\n");
    // On mains power the ignore action applies and the closed lid does not cause sleep; with the
    // supply offline the ordinary action returns, and it does.
    EXPECT_EQ(lidFromRegistry(ioreg().output), (Lid{true, false}));
    host.file("/sys/class/power_supply/AC/online", "0\n");
    EXPECT_EQ(lidFromRegistry(ioreg().output), (Lid{true, true}));

    ASSERT_EQ(pmset({"-a", "disablesleep", "1"}).status, 0);
    EXPECT_EQ(ioreg().output, "+-o PowerState  <class OwlstayPowerState>\n  {\n"
                              "    \"AppleClamshellState\" = Yes\n    \"AppleClamshellCausesSleep\" = Yes\n"
                              "    \"SleepDisabled\" = Yes\n  }\n");
    // With nothing readable from pmset, the fallback takes the setting from the registry text.
    EXPECT_EQ(sleepDisabledFallback("", ioreg().output), true);
}

TEST_F(SleepTools, ASwitchWaitsForAnotherOnlySoLong) {
    fs::create_directories(host.state());
    ::chmod(host.state().c_str(), 0755);
    // The lock belongs to this open file. O_CLOEXEC keeps the programs started below from
    // inheriting it; a copy in one of them would hold the lock even after the close at the end.
    const int fd = ::open((host.state() + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0); // as a switch stopped by SIGSTOP would hold it
    // Both directions take the lock, so both have to give up after the 300 ms set here, with a
    // message that names the lock file.
    for (const char* value : {"1", "0"}) {
        const RunResult refused =
            pmset({"-a", "disablesleep", value}, {{"OWL_PRETEND_ROOT", "1"}, {"OWL_LOCK_WAIT_MS", "300"}});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.output.find("another switch has held " + host.state() + "/lock for 300 ms"),
                  std::string::npos)
            << refused.output;
    }
    EXPECT_FALSE(fs::exists(host.tools() + "/inhibit.args"));
    // A reading still answers while a switch is stuck, so the app can show the setting meanwhile.
    EXPECT_EQ(pmsetReading(), false) << "reading takes no lock";
    ::close(fd);
    // Closing the file released the lock, and the next switch goes through at once.
    EXPECT_EQ(pmset({"-a", "disablesleep", "1"}).status, 0);
}

TEST_F(SleepTools, AStoppedCallerCannotFreezeASwitch) {
    // Every answer from logind takes a second, so the helper is caught waiting for it.
    test::writeFile(host.tools() + "/slow", "");
    {
        test::ChildProcess on(pmsetTool, {"-a", "disablesleep", "1"}, helperEnvironment());
        // The holder has written its pid, so the helper is now in the middle of its switch and
        // waits for logind's slow answer.
        ASSERT_TRUE(test::eventually([&] { return fakePid() > 0; }));
        on.signal(SIGTSTP);
        on.signal(SIGTTIN);
        on.signal(SIGTTOU);
        // Leaves time for a stop to show; checking at once could pass before the signals had any
        // effect.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_NE(state(on.pid()), 'T') << "job-control stops are ignored during a switch";
        EXPECT_EQ(on.wait(std::chrono::seconds(10)), 0);
    }
    ASSERT_EQ(pmset({"-a", "disablesleep", "0"}).status, 0);
    // Clears the first holder's pid, so the one read further down must come from the second
    // switch.
    fs::remove(host.tools() + "/inhibit.pid");

    // SIGSTOP cannot be ignored, but the stopped switch holds no lock while it waits for logind.
    // It is stopped once it asks logind, which it does only after it let the lock go.
    fs::remove(host.tools() + "/asked");
    // A second switch-on, this time stopped by the one stop signal that a process cannot ignore.
    test::ChildProcess on(pmsetTool, {"-a", "disablesleep", "1"}, helperEnvironment());
    ASSERT_TRUE(test::eventually([&] { return fs::exists(host.tools() + "/asked"); }));
    const pid_t holder = fakePid();
    on.signal(SIGSTOP);
    // The stop takes effect a moment after the signal is sent, and the switch-off must meet a
    // helper that is truly stopped.
    ASSERT_TRUE(test::eventually([&] { return state(on.pid()) == 'T'; }));
    // A lock kept by the stopped helper would make this run out after 3 seconds and fail; success
    // shows that the lock was free.
    const RunResult off =
        pmset({"-a", "disablesleep", "0"}, {{"OWL_PRETEND_ROOT", "1"}, {"OWL_LOCK_WAIT_MS", "3000"}});
    EXPECT_EQ(off.status, 0) << off.output;
    EXPECT_FALSE(running(holder));
    EXPECT_EQ(pmsetReading(), false);
    // Resumed, it finishes (as an answer logind gave before the switch off, or finding its holder
    // gone) and leaves the state as the switch off made it.
    on.signal(SIGCONT);
    // Checks just that the helper ended within the time. The optional is true for any exit status,
    // and the status may differ with what the helper finds on waking.
    EXPECT_TRUE(on.wait(std::chrono::seconds(10)));
    EXPECT_FALSE(fs::exists(host.state() + "/holder"));
    EXPECT_EQ(pmsetReading(), false);
}

TEST_F(SleepTools, ASignalBetweenStartingTheHolderAndRecordingItLeavesItRecorded) {
    // The holder, as it starts, has the helper sent ^Z and SIGTERM, as sudo relays them.
    test::writeFile(host.tools() + "/signal-caller", "");
    // The shell writes its own pid and then becomes the helper through exec, which keeps the pid,
    // so caller.pid names the helper that the fake holder is to signal.
    test::ChildProcess on(
        "/bin/sh",
        {"-c", R"(echo $$ > "$1/caller.pid" && exec "$2" -a disablesleep 1)", "sh", host.tools(), pmsetTool},
        helperEnvironment());
    // A negative result means death by that signal: the helper puts SIGTERM off and does not
    // swallow it.
    EXPECT_EQ(on.wait(std::chrono::seconds(10)), -SIGTERM)
        << "the helper ends, but only once it has recorded";
    const pid_t holder = fakePid();
    ASSERT_GT(holder, 0);
    EXPECT_TRUE(running(holder));
    ASSERT_TRUE(record());
    // Had the helper died before writing the record, the holder would run on with nothing in the
    // state folder to name it.
    EXPECT_EQ(record()->pid, holder);
    EXPECT_EQ(pmsetReading(), true);
    EXPECT_EQ(pmset({"-a", "disablesleep", "0"}).status, 0);
    EXPECT_FALSE(running(holder));
}

TEST_F(SleepTools, AHolderWithoutARecordIsFoundAndEndedOnlyWhenItIsOurs) {
    const std::string inhibit = host.tools() + "/owlstay-holder";
    // A holder's one argument is its state folder, which tells the holder of this folder from one
    // that belongs to another.
    const std::vector<std::string> ours{host.state()};
    const std::vector<std::string> other{host.root() + "/elsewhere"};
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* listedUid; // as logind names the lock's user; empty: the caller
        bool found;
    };
    for (const Case& c : std::vector<Case>{{"another command line", other, "", false},
                                           {"listed for another user", ours, "4242", false},
                                           {"ours", ours, "", true}}) {
        SCOPED_TRACE(c.name);
        // Each round starts clean: an old pid could satisfy the wait below too early, and an old
        // uid would change whom the fake logind names.
        fs::remove(host.tools() + "/inhibit.pid");
        fs::remove(host.tools() + "/inhibit.uid");
        if (*c.listedUid != '\0') {
            test::writeFile(host.tools() + "/inhibit.uid", c.listedUid);
        }
        // In a session of its own, as a detached holder is.
        std::vector<std::string> arguments{inhibit};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        test::ChildProcess unrecorded("/usr/bin/setsid", arguments, {});
        // The process has to stay the same through setsid, because the checks below wait on this
        // child while the helpers act on the pid the holder wrote.
        ASSERT_TRUE(test::eventually([&] { return fakePid() == unrecorded.pid(); }));
        EXPECT_FALSE(fs::exists(host.state() + "/holder"));

        // With no record in place, a true reading can come only from logind's list, and it needs
        // both the right command line and the right user.
        EXPECT_EQ(pmsetReading(), c.found);
        EXPECT_EQ(registryFlag(ioreg().output, "SleepDisabled"), c.found);
        const RunResult off = pmset({"-a", "disablesleep", "0"});
        // Finding nothing that is ours to end still counts as a successful switch-off.
        EXPECT_EQ(off.status, 0) << off.output;
        if (c.found) {
            EXPECT_TRUE(unrecorded.wait(std::chrono::seconds(5)));
        } else {
            // No result within 300 ms means the process is still alive, so the switch-off did not
            // touch a holder that is not ours.
            EXPECT_FALSE(unrecorded.wait(std::chrono::milliseconds(300))) << "left running";
        }
        EXPECT_EQ(pmsetReading(), false);
    }
}

} // namespace
} // namespace owl
