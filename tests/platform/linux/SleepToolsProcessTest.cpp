/*
 * Runs the built pmset and ioreg tools as child processes against a fake host folder, with shell
 * scripts in place of the system commands they call. Switching sleep off starts an inhibitor
 * process that outlives the call, and a record with its pid and start time is kept in the state
 * folder. Later calls, each a new process, learn the setting from that record and the process it
 * names. The tests read the output back through the parsing functions, so tools and parsers are
 * checked against each other.
 */
#include "logic/PmsetParsing.h"
#include "platform/linux/SleepHolder.h"
#include "platform/linux/SleepSwitch.h"
#include "tests/platform/linux/SleepToolsFixture.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace owl {
namespace {

namespace fs = std::filesystem;

// Both paths come from macros that the build has to define.
const std::string pmsetTool = OWL_PMSET;
const std::string ioregTool = OWL_IOREG;
const std::vector<std::string> registryArgs{"-r", "-k", "AppleClamshellState", "-d", "4"};

// A systemd-inhibit stand-in: it records how it was called and its pid, then waits forever, or fails
// as logind's refusal does when the folder holds "refuse".
constexpr const char* fakeInhibit = R"sh(#!/bin/sh
dir=$(dirname "$0")
printf '%s\n' "$@" > "$dir/inhibit.args"
if [ -e "$dir/refuse" ]; then
  echo "Failed to inhibit: Access denied" >&2
  exit 1
fi
echo $$ > "$dir/inhibit.pid"
exec /usr/bin/sleep infinity
)sh";

// A busctl stand-in answering ListInhibitors with the fake's lock, or with none when the folder
// holds "unlisted".
constexpr const char* fakeBusctl = R"sh(#!/bin/sh
dir=$(dirname "$0")
pid=$(cat "$dir/inhibit.pid" 2>/dev/null || echo 0)
if [ -e "$dir/unlisted" ]; then
  echo '{"type":"a(ssssuu)","data":[[]]}'
else
  printf '{"type":"a(ssssuu)","data":[[["sleep:handle-lid-switch","Owlstay","w","block",0,%s]]]}\n' "$pid"
fi
)sh";

class SleepTools : public ::testing::Test {
protected:
    void SetUp() override {
        host.tool("systemd-inhibit", fakeInhibit);
        host.tool("busctl", fakeBusctl);
    }
    // The holder is detached and would outlive the test. The normal switch-off comes first; the
    // kill covers tests that lost or replaced the record.
    void TearDown() override {
        host.run(pmsetTool, {"-a", "disablesleep", "0"}, asRoot);
        // The check for 0 matters: kill with pid 0 signals the caller's whole process group, which
        // would end the test run itself.
        if (auto pid = fakePid()) {
            ::kill(pid, SIGKILL);
        }
    }

    // Acts as root unless told otherwise. Passing extra replaces the default map, so a call with
    // only DISPLAY set does not pretend to be root.
    RunResult pmset(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& extra = {{"OWL_PRETEND_ROOT", "1"}}) {
        return host.run(pmsetTool, args, extra);
    }
    RunResult ioreg() { return host.run(ioregTool, registryArgs); }
    // Three answers: on, off, or empty when the output could not be read as a setting.
    std::optional<bool> pmsetReading() { return sleepDisabledFromPmset(pmset({"-g"}).output); }

    // Without a pid file the stream fails to open, the read leaves pid alone and the result is 0,
    // meaning that no fake has started.
    pid_t fakePid() const {
        std::ifstream in(host.tools() + "/inhibit.pid");
        pid_t pid = 0;
        in >> pid;
        return pid;
    }
    std::optional<HolderRecord> record() const {
        return parseHolderRecord(test::readFile(host.state() + "/holder"));
    }
    // A killed process stays in /proc as a zombie until its parent reaps it, so state Z has to
    // count as ended.
    bool running(pid_t pid) const {
        const auto stat = readProcStat(pid);
        return stat && stat->state != 'Z';
    }

    const std::map<std::string, std::string> asRoot{{"OWL_PRETEND_ROOT", "1"}};
    test::FakeHost host;
};

// Follows one holder from start to end: on, on again, off, off again. Both repeats must succeed
// without changing anything.
TEST_F(SleepTools, DisableSleepStartsOneDetachedHolderAndEnableEndsIt) {
    EXPECT_EQ(pmset({"-g"}).output, "System-wide power settings:\n SleepDisabled\t\t0\n");
    const RunResult on = pmset({"-a", "disablesleep", "1"});
    ASSERT_EQ(on.status, 0) << on.output;
    EXPECT_EQ(on.output, "");
    EXPECT_EQ(pmset({"-g"}).output, "System-wide power settings:\n SleepDisabled\t\t1\n");

    // The fake writes its shell's pid and then uses exec, which keeps the pid. The file therefore
    // names the very process the tool started and recorded.
    const pid_t holder = fakePid();
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(record());
    EXPECT_EQ(record()->pid, holder);
    // The pid alone could be reused later; together with the start time it identifies one process.
    EXPECT_EQ(record()->startTime, readProcStat(holder)->startTime);
    EXPECT_NE(::getsid(holder), ::getsid(0)); // its own session, not the caller's
    // The program name is dropped because the fake records only its arguments, one on each line.
    std::vector<std::string> args = holderCommand("");
    args.erase(args.begin());
    std::string expected;
    for (const auto& a : args) {
        expected += a + "\n";
    }
    EXPECT_EQ(test::readFile(host.tools() + "/inhibit.args"), expected);

    // Others may read the folder and the record but not write them, so the setting can be read
    // without root.
    struct stat st {};
    ASSERT_EQ(::stat(host.state().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_EQ(::stat((host.state() + "/holder").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    EXPECT_EQ(pmset({"-a", "disablesleep", "1"}).status, 0);
    EXPECT_EQ(record()->pid, holder) << "a second switch-on keeps the running holder";

    const RunResult off = pmset({"-a", "disablesleep", "0"});
    EXPECT_EQ(off.status, 0) << off.output;
    // Checked without waiting, so the switch-off has to see the holder end before it returns.
    EXPECT_FALSE(running(holder));
    EXPECT_FALSE(fs::exists(host.state() + "/holder"));
    EXPECT_EQ(pmsetReading(), false);
    EXPECT_EQ(pmset({"-a", "disablesleep", "0"}).status, 0);
}

TEST_F(SleepTools, AHolderThatIsGoneOrAReusedPidReadsAsOff) {
    ASSERT_EQ(pmset({"-a", "disablesleep", "1"}).status, 0);
    const pid_t holder = fakePid();
    ::kill(holder, SIGKILL);
    // SIGKILL takes effect after kill returns, so reading at once could still find the holder
    // alive.
    ASSERT_TRUE(test::eventually([&] { return !running(holder); }));
    // The record file has not been touched; it reads as off because its process is gone.
    EXPECT_EQ(pmsetReading(), false);
    EXPECT_EQ(registryFlag(ioreg().output, "SleepDisabled"), false);

    // A pid now used by another process (this one) with a different start time.
    const auto self = readProcStat(::getpid());
    // The pid is alive and only the start time, off by 7, shows that it is not the holder.
    test::writeFile(host.state() + "/holder", holderRecordText({::getpid(), self->startTime + 7}));
    EXPECT_EQ(pmsetReading(), false);

    // Switching on again replaces the stale record with a new holder.
    ASSERT_EQ(pmset({"-a", "disablesleep", "1"}).status, 0);
    EXPECT_NE(fakePid(), holder);
    EXPECT_EQ(pmsetReading(), true);
    EXPECT_EQ(registryFlag(ioreg().output, "SleepDisabled"), true);
}

// Switching off is refused just like switching on.
TEST_F(SleepTools, OnlyRootMaySwitch) {
    for (const char* value : {"1", "0"}) {
        const RunResult refused = pmset({"-a", "disablesleep", value}, {{"OWL_PRETEND_ROOT", "0"}});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.output.find("only root can change disablesleep"), std::string::npos)
            << refused.output;
    }
    // The refusal comes before any effect: the inhibitor was not called and not even the state
    // folder was created.
    EXPECT_FALSE(fs::exists(host.tools() + "/inhibit.args"));
    EXPECT_FALSE(fs::exists(host.state()));
    // Reading needs no root.
    EXPECT_EQ(pmset({"-g"}, {{"OWL_PRETEND_ROOT", "0"}}).status, 0);
}

// Three points at which starting can fail: the inhibitor exits by itself, it runs but logind does
// not list it, or it cannot be executed. Each must give status 1, its own message and a setting
// that still reads as off.
TEST_F(SleepTools, AnInhibitorThatFailsEndsTheSwitchWithTheReasonAndNoRecord) {
    struct Case {
        const char* name;
        std::function<void()> arrange; // undone by the next row's arrangement or left for the last
        std::string message;
    };
    // The order of the rows matters, because each one first removes what the row before it put in
    // place.
    const std::vector<Case> cases = {
        {"refused", [&] { test::writeFile(host.tools() + "/refuse", ""); },
         "Failed to inhibit: Access denied"},
        {"not listed by logind",
         [&] {
             // With "refuse" still there the fake would exit before the listing is ever asked for.
             fs::remove(host.tools() + "/refuse");
             test::writeFile(host.tools() + "/unlisted", "");
         },
         "logind does not list the sleep inhibitor"},
        {"cannot start",
         [&] {
             fs::remove(host.tools() + "/unlisted");
             // The script exists, but its interpreter does not, so executing it fails.
             host.tool("systemd-inhibit", "#!/nonexistent/interpreter\n");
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
        // Matters most for the unlisted row, where the fake really ran and wrote its pid. In the
        // refused row there is no pid file and fakePid gives 0.
        EXPECT_FALSE(running(fakePid())) << "a holder that was started is ended again";
    }
}

TEST_F(SleepTools, AnUnreadableStateIsNoAnswer) {
    // A folder in place of the record cannot be read as a file, even by root, whom permission bits
    // would not stop.
    fs::create_directories(host.state() + "/holder");
    const RunResult read = pmset({"-g"});
    EXPECT_EQ(read.status, 1);
    // Empty is not the same as false: a failed read must not pass for sleep being allowed. The
    // fallback through ioreg has to stay empty as well.
    EXPECT_EQ(sleepDisabledFromPmset(read.output), std::nullopt);
    EXPECT_EQ(sleepDisabledFallback(read.output, ioreg().output), std::nullopt);
    EXPECT_EQ(registryFlag(ioreg().output, "SleepDisabled"), std::nullopt);
    // Switching off fails too, since success would claim a state that could not be read.
    EXPECT_EQ(pmset({"-a", "disablesleep", "0"}).status, 1);
    fs::remove(host.state() + "/holder");
}

TEST_F(SleepTools, OtherArgumentsGetTheUsageText) {
    // Near misses of the valid forms: nothing, one argument too many or too few, a wrong value, a
    // wrong flag. They run as root, so the refusal comes from the arguments and not from missing
    // rights.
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
    EXPECT_FALSE(fs::exists(host.tools() + "/inhibit.args"));
    EXPECT_EQ(host.run(ioregTool, {"-l"}).status, 1);
}

TEST_F(SleepTools, SleepNowSuspendsThroughSystemctl) {
    // Status 3 differs from the 1 that pmset uses for its own errors, so seeing it shows that
    // systemctl's status is passed on.
    host.tool("systemctl", "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/systemctl.args\"\nexit 3\n");
    EXPECT_EQ(pmset({"sleepnow"}).status, 3);
    EXPECT_EQ(test::readFile(host.tools() + "/systemctl.args"), "suspend\n");
}

TEST_F(SleepTools, DisplaySleepNowNeedsX11WithDpms) {
    // Only OWL_PRETEND_ROOT is passed here, so the tool finds no DISPLAY and has to stop before
    // calling xset.
    const RunResult noDisplay = pmset({"displaysleepnow"});
    EXPECT_EQ(noDisplay.status, 1);
    EXPECT_NE(noDisplay.output.find("no X11 display"), std::string::npos) << noDisplay.output;

    const std::map<std::string, std::string> display{{"DISPLAY", ":7"}};
    // Writes an xset that appends its arguments to a file and prints the given text only for "xset
    // q". The text sits inside single quotes in the script, so it must not contain one. The final
    // exit 0 is needed because the failed test for q would otherwise become the status of other
    // calls.
    const auto xset = [&](const char* query) {
        host.tool("xset", std::string("#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/xset.args\"\n"
                                      "[ \"$1\" = q ] && printf '%s\\n' '") +
                              query + "'\nexit 0\n");
    };
    // The refusal itself contains the word DPMS, so looking for that word alone would not tell the
    // two answers apart.
    xset("Server does not have the DPMS Extension");
    const RunResult incapable = pmset({"displaysleepnow"}, display);
    EXPECT_EQ(incapable.status, 1);
    EXPECT_NE(incapable.output.find("does not support DPMS"), std::string::npos) << incapable.output;

    // The incapable run already logged its query; without the removal the last comparison would
    // find an extra "q" line.
    fs::remove(host.tools() + "/xset.args");
    xset("DPMS (Energy Star):\n  Display is capable of DPMS\n  DPMS is Enabled");
    const RunResult off = pmset({"displaysleepnow"}, display);
    EXPECT_EQ(off.status, 0) << off.output;
    // Fixes the order: the capability is queried first and the screen is switched off after that.
    EXPECT_EQ(test::readFile(host.tools() + "/xset.args"), "q\ndpms force off\n");
}

TEST_F(SleepTools, IoregReportsTheLidItsActionAndTheSetting) {
    // No lid: the clamshell line is left out and the lid reads as unknown.
    const RunResult none = ioreg();
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.output, "+-o PowerState  <class OwlstayPowerState>\n  {\n"
                           "    \"AppleClamshellCausesSleep\" = Yes\n    \"SleepDisabled\" = No\n  }\n");
    EXPECT_EQ(lidFromRegistry(none.output), std::nullopt);
    // Called without arguments, the tool prints the same as with the registry ones.
    EXPECT_EQ(host.run(ioregTool, {}).output, none.output);

    // A lid file whose state is neither open nor closed counts as no lid.
    host.file("/proc/acpi/button/lid/LID0/state", "state:      unsupported\n");
    EXPECT_EQ(lidFromRegistry(ioreg().output), std::nullopt);

    host.file("/proc/acpi/button/lid/LID0/state", "state:      open\n");
    // The first value of Lid is whether it is closed, the second whether closing it causes sleep.
    EXPECT_EQ(lidFromRegistry(ioreg().output), (Lid{false, true}));
    host.file("/proc/acpi/button/lid/LID0/state", "state:      closed\n");
    EXPECT_EQ(lidFromRegistry(ioreg().output), (Lid{true, true}));

    // An external display docks the machine: logind ignores the lid then.
    host.file("/sys/class/drm/card0-HDMI-A-1/enabled", "enabled\n");
    host.file("/sys/class/drm/card0-HDMI-A-1/status", "connected\n");
    EXPECT_EQ(lidFromRegistry(ioreg().output), (Lid{true, false}));
    EXPECT_NE(ioreg().output.find("    \"AppleClamshellCausesSleep\" = No\n"), std::string::npos);
    // Undocks again, so that the display cannot be the reason for the result in the power cases
    // below.
    host.file("/sys/class/drm/card0-HDMI-A-1/status", "disconnected\n");

    // On power with a lid action of its own.
    host.file("/etc/systemd/logind.conf", "[Login]\nHandleLidSwitchExternalPower=ignore\n");
    // With mains online the ignore action applies and the lid causes no sleep. Once online is 0
    // that setting no longer counts and the lid causes sleep again.
    host.file("/sys/class/power_supply/AC/type", "Mains\n");
    host.file("/sys/class/power_supply/AC/online", "1\n");
    EXPECT_EQ(lidFromRegistry(ioreg().output), (Lid{true, false}));
    host.file("/sys/class/power_supply/AC/online", "0\n");
    EXPECT_EQ(lidFromRegistry(ioreg().output), (Lid{true, true}));

    // The lid is still closed and the machine unplugged from the steps above, which is why both
    // clamshell lines read Yes.
    ASSERT_EQ(pmset({"-a", "disablesleep", "1"}).status, 0);
    EXPECT_EQ(ioreg().output, "+-o PowerState  <class OwlstayPowerState>\n  {\n"
                              "    \"AppleClamshellState\" = Yes\n    \"AppleClamshellCausesSleep\" = Yes\n"
                              "    \"SleepDisabled\" = Yes\n  }\n");
    // With no pmset output to go by, the answer comes from the registry text alone.
    EXPECT_EQ(sleepDisabledFallback("", ioreg().output), true);
}

} // namespace
} // namespace owl
