// The owlstay command, run for real against a private support folder and preferences, with scripted
// stand-ins for sudo and the pmset helper; what it writes is checked with the app's own reader.
#include "agent/HoldsStore.h"
#include "agent/Status.h"
#include "base/Names.h"
#include "linux/BundleInfo.h"
#include "linux/PlistPreferences.h"
#include "linux/SleepHolder.h"
#include "linux/command/Places.h"
#include "logic/HoldFileName.h"
#include "logic/HoldJson.h"
#include "system/TestMode.h"
#include "tests/agent/FakeTools.h"
#include "tests/agent/ScriptRunner.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeBusctl.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <tuple>

using namespace std::chrono_literals;

namespace owl {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;
using namespace test::fakes;

// Whole seconds. Tests take one value before a run and one after it and expect the command's time
// to lie between them; the upper bound, as in hold.since <= wallNow(), holds because the command
// records whole seconds too. A time with a fraction could exceed the truncated value read just
// after it.
double wallNow() {
    return static_cast<double>(std::time(nullptr));
}

// GoogleTest builds a new fixture object for each test, so tests share no folder, script or
// variable. The command is steered from outside: env() points it at folders below root, tool()
// decides what its helpers answer, and extraEnv adds what one test needs. Results are then read
// back from the files it left and from the log the scripted tools write.
class Owlstay : public ::testing::Test {
protected:
    // By default the session's own switch, pmset-read, refuses with status 3, so an ordinary on
    // goes through sudo and then pmset. The refusing script writes nothing to the log, which is
    // why calls() holds two lines after a plain on rather than three.
    void SetUp() override {
        fs::create_directories(root / "tools");
        fs::create_directories(root / "scratch");
        tool("sudo", fakeSudo);
        tool("pmset", fakePmset);
        tool("pmset-read", fakeOwnPmsetRefused);
    }

    void tool(const std::string& name, const std::string& text) {
        writeFile(root / "tools/" + name, text);
        ::chmod((root / "tools/" + name).c_str(), 0755);
    }

    // extraEnv is copied first and emplace leaves an existing key alone, so a test's own value
    // wins over the defaults below. A case that sets XDG_SESSION_ID to c7, for instance, keeps it
    // although the last line here adds that key without a value.
    std::map<std::string, std::optional<std::string>> env() const {
        auto e = extraEnv;
        // These two belong together: with the value "1" the command is in test mode, and
        // OWL_DRY_TOOLS then names the folder its helpers are taken from. The value matters, as
        // "true" does not switch test mode on.
        e.emplace("OWL_DRY_SLEEP", "1");
        e.emplace("OWL_DRY_TOOLS", root / "tools");
        e.emplace("OWL_SUPPORT_DIR", support());
        e.emplace("OWL_FAKE_ROOT", root.path());
        e.emplace("XDG_CONFIG_HOME", root / "config");
        // Private holder records: never a real holder of the machine running the tests.
        e.emplace("XDG_RUNTIME_DIR", root / "run");
        // The holder records of the user and of root are looked up below this folder, as
        // run/user/owlstay/holder and run/owlstay/holder. Tests plant them there to make a holder
        // appear to be running.
        e.emplace("OWL_HOST_ROOT", root / "host");
        e.emplace("XDG_SESSION_ID", std::nullopt); // the runner's session names no answer here
        return e;
    }

    // Runs the command to its end before returning, so files can be read straight afterwards. The
    // environment is built anew on each call and a change to extraEnv counts from the next run on.
    // The scratch folder is the working directory, where a file written by a relative name would
    // show up.
    test::Finished owlstay(const std::vector<std::string>& arguments) {
        return test::runToEnd(OWL_COMMAND, arguments, env(), root / "scratch");
    }

    std::string support() const { return root / "support"; }
    // Must stay below support(), because the command is told the support folder alone and finds
    // holds in it by itself.
    std::string holds() const { return root / "support/holds"; }
    std::string calls() const { return readFile(root / "calls"); }
    // A new object for each use, so that a value is looked up after the command has written it and
    // not in an object made before the run.
    PlistPreferences preferences() const { return PlistPreferences(root / "config/Owlstay"); }
    // The app's status while it keeps the machine awake for the command, for `seconds` more.
    static StatusFacts awakeFor(double seconds) {
        StatusFacts facts;
        // expectedEnd is derived from this same value, so the time left is exactly the argument
        // when the status is written: awakeFor(7500) gives 2h 5m.
        facts.now = wallNow();
        facts.awake = true;
        facts.expectedEnd = facts.now + seconds;
        facts.via = "cli";
        return facts;
    }
    // A value of the app's preferences as text, "" when absent.
    std::string pref(const std::string& key) const {
        // A missing key gives "", so comparing with "" checks that no marker was written.
        const auto value = preferences().get(Names::bundleID, key);
        if (!value) {
            return "";
        }
        if (const auto* text = std::get_if<std::string>(&*value)) {
            return *text;
        }
        // Cut to whole seconds so that a time compares as text with a hold's since: 1700000000.0
        // becomes "1700000000", where std::to_string of the double itself would add six decimals.
        if (const auto* number = std::get_if<double>(&*value)) {
            return std::to_string(static_cast<long long>(*number));
        }
        // A value of another type, such as a boolean, must not look absent. Tests that need such a
        // key, KeepScreenOn for one, compare the PrefValue itself.
        return "?";
    }

    // The only hold, read by the app; its file must be exactly what the app would write for it.
    Hold onlyHold() {
        // The count is checked with EXPECT because GoogleTest's ASSERT macros return without a
        // value and cannot be used in a function that returns one. With no hold at all the test
        // has already failed, and the empty Hold keeps it from reading past an empty list; with
        // several, the first is returned.
        auto all = Holds::readAll(holds());
        EXPECT_EQ(all.size(), 1u);
        if (all.empty()) {
            return {};
        }
        expectCanonical(all[0]);
        return all[0];
    }

    // Compares bytes, not meaning. The file is found through the id it holds, so a hold stored
    // under a name that does not follow from its id fails here too, as do extra spaces, another
    // key order or a fraction that the reader would accept.
    void expectCanonical(const Hold& hold) {
        const std::string path = holds() + "/" + holdFileName(hold.id);
        EXPECT_EQ(readFile(path), compactJson(toJson(hold))) << path;
    }

    // Names whatever lies in the folder, staged .tmp files and foreign files included, unlike
    // Holds::readAll, which returns holds. Tests use it to show that nothing was left behind. A
    // missing folder counts as an empty one, and the sort is there because directory_iterator
    // gives no fixed order.
    std::vector<std::string> holdFiles() const {
        std::vector<std::string> names;
        if (fs::exists(holds())) {
            for (const auto& entry : fs::directory_iterator(holds())) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // A member of the fixture, so it outlives the child processes, which are local to the test
    // bodies and still use these folders when they are ended.
    test::TempDir root;
    // Variables for the next runs, taking precedence over the defaults in env(). An entry without
    // a value stands for a variable the command is not to get. Tests that go on to another scene
    // clear or replace the whole map.
    std::map<std::string, std::optional<std::string>> extraEnv;
};

// Follows one plain on through its three effects: the hold's file, the helper's call and the
// marker in the preferences. The marker must carry the hold's own since, so the two can be matched
// exactly and not just roughly.
TEST_F(Owlstay, OnSwitchesRecordsAndWritesTheHold) {
    const double before = wallNow();
    const auto run = owlstay({"on", "4h"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Keeping awake until "), std::string::npos) << run.out;

    const Hold hold = onlyHold();
    // Stops the test here if there is no pid, since the lines below read through the optional.
    ASSERT_TRUE(hold.pid);
    EXPECT_EQ(hold.id, "session-" + std::to_string(*hold.pid));
    EXPECT_TRUE(Holds::isAlive(*hold.pid));
    EXPECT_GE(hold.since, before);
    EXPECT_LE(hold.since, wallNow());
    // An exact comparison: the end is computed from the recorded start, 4 * 3600 = 14400 seconds
    // on, and not from a second look at the clock.
    EXPECT_EQ(hold.until, hold.since + 4 * 3600);
    EXPECT_FALSE(hold.released);

    const std::string tools = root / "tools";
    EXPECT_EQ(calls(), "sudo -n " + tools + "/pmset -a disablesleep 1\n" + "pmset -a disablesleep 1\n");
    EXPECT_EQ(pref("EnabledByUs"), std::to_string(static_cast<long long>(hold.since)));
    EXPECT_EQ(pref("EnabledVia"), "cli");
}

// The name shown to others is the program's base name and at most the one word after it. That word
// is left out when it holds something like an option, an assignment, a space or a non-ASCII
// letter, so secrets on the command line do not reach the hold's file.
TEST_F(Owlstay, RunNamesTheHoldShortAndKeepsItPrivate) {
    struct Case {
        std::vector<std::string> command;
        std::string name;
    };
    // The 26 letters are cut to 24 plus an ellipsis, while exactly 24 stay whole. A word that is
    // left out is not replaced by the next one: TOKEN=SECRET123 followed by x gives "echo", not
    // "echo x".
    const std::vector<Case> cases{
        {{"/bin/echo", "deploy", "--token=SECRET123"}, "echo deploy"},
        {{"/bin/echo", "--token=SECRET123"}, "echo"},
        {{"/bin/echo", "TOKEN=SECRET123", "x"}, "echo"},
        {{"/bin/echo", "abcdefghijklmnopqrstuvwxyz", "x"}, "echo abcdefghijklmnopqrstuvwx\u2026"},
        {{"/bin/echo", "abcdefghijklmnopqrstuvwx"}, "echo abcdefghijklmnopqrstuvwx"},
        {{"/bin/echo", "two words"}, "echo"},
        {{"/bin/echo", "caf\u00e9"}, "echo"},
        {{"echo"}, "echo"},
    };
    // Set in the test's own process and inherited by the command. With 022 a plain creation would
    // give folders 0755 and files 0644, so the modes 0700 and 0600 checked at the end can only
    // come from the command itself.
    const mode_t old = ::umask(022);
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"run", "--"};
        arguments.insert(arguments.end(), c.command.begin(), c.command.end());
        const auto run = owlstay(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const Hold hold = onlyHold();
        EXPECT_EQ(hold.name, c.name);
        // The next case is read with onlyHold(), which expects a single file.
        fs::remove_all(holds());
    }
    // Two checks in one run: the explicit name bypasses the shortening above although it contains
    // an equals sign, and the shell's umask output shows that the stricter rights used for the
    // hold's file do not leak into the command that is run.
    const auto named = owlstay({"run", "--name", "deploy --token=mine", "--", "/bin/sh", "-c", "umask"});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(onlyHold().name, "deploy --token=mine") << "a name given is kept as given";
    EXPECT_EQ(named.out, "0022\n") << "the command runs with the user's own umask";
    ::umask(old);
    // Looks at the support folder, the holds folder and the file of the hold that the named run
    // left.
    for (const auto& [path, mode] :
         {std::pair{support(), 0700}, {holds(), 0700}, {holds() + "/" + holdFileName(onlyHold().id), 0600}}) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 0777, static_cast<mode_t>(mode)) << path;
    }
}

TEST_F(Owlstay, BindsToTheSessionNotToTheThrowAwayShell) {
    // A session leader runs the command through a shell that exits right after it, as agents do.
    const std::string leaderFile = root / "leader";
    // Inside the script $0 is the command and $1 the file for the results. The shell writes its
    // own $$ because setsid may fork, so the pid known to the test need not be the leader's. The
    // final exec turns the leader into sleep under the same pid, which keeps the session's process
    // alive while the hold is checked.
    test::ChildProcess leader("/usr/bin/setsid",
                              {"/bin/sh", "-c",
                               "echo $$ >\"$1\"; /bin/sh -c '\"$0\" on 1h' \"$0\" >/dev/null 2>&1; "
                               "echo $? >\"$1.rc\"; exec sleep 60",
                               OWL_COMMAND, leaderFile},
                              env());
    // The .rc file is written after the inner shell has ended, so from here on the throw-away
    // shell is gone and the hold must name a process that outlived it.
    ASSERT_TRUE(test::eventually([&] { return fs::exists(leaderFile + ".rc"); }));
    ASSERT_EQ(readFile(leaderFile + ".rc"), "0\n");
    const std::int64_t leaderPid = std::stoll(readFile(leaderFile));

    const Hold hold = onlyHold();
    EXPECT_EQ(hold.pid, leaderPid);
    EXPECT_EQ(hold.id, "session-" + std::to_string(leaderPid));
    // The name was taken while the leader was still sh; that it has since become sleep by exec
    // does not change what was recorded.
    EXPECT_EQ(hold.name, "sh (session " + std::to_string(leaderPid) + ")");
    EXPECT_TRUE(Holds::isAlive(leaderPid));

    // The hold's file is not touched here. What changes is the answer for its pid, which must turn
    // to not alive once the leader is gone and has been waited for.
    leader.signal(SIGKILL);
    leader.wait(5s);
    EXPECT_FALSE(Holds::isAlive(leaderPid));
}

TEST_F(Owlstay, BindsToTheAgentAboveAThrowAwaySession) {
    // Agents may start each command's shell in a session of its own, without a terminal.
    const std::string doneFile = root / "done";
    // The "; true" after the command keeps the inner shell from replacing itself with the command,
    // so a real shell leads the short session. That session is gone when the command ends, and the
    // hold must name the outer shell, which becomes sleep by exec and keeps the pid the test
    // knows.
    test::ChildProcess agent("/bin/sh",
                             {"-c",
                              "/usr/bin/setsid /bin/sh -c '\"$0\" on 1h; true' \"$0\" >/dev/null 2>&1; "
                              "echo $? >\"$1\"; exec sleep 60",
                              OWL_COMMAND, doneFile},
                             env());
    ASSERT_TRUE(test::eventually([&] { return fs::exists(doneFile); }));
    ASSERT_EQ(readFile(doneFile), "0\n");
    EXPECT_EQ(onlyHold().pid, agent.pid());
}

TEST_F(Owlstay, PidAndNoPid) {
    // A real process is needed, as a pid that does not run is refused. Its program name also gives
    // the hold its name, "sleep (pid N)".
    test::ChildProcess sleeper("/bin/sleep", {"60"}, {});
    const std::string pid = std::to_string(sleeper.pid());
    ASSERT_EQ(owlstay({"on", "--pid", pid}).status, 0);
    Hold bound = onlyHold();
    EXPECT_EQ(bound.id, "pid-" + pid);
    EXPECT_EQ(bound.name, "sleep (pid " + pid + ")");
    EXPECT_EQ(bound.pid, sleeper.pid());
    // No duration was given, so the hold has no end of its own and lasts as long as the process.
    EXPECT_FALSE(bound.until);

    Holds::removeAll(holds());
    // Without a pid the hold is bound to no process, and its end is the timer's: 1h30m is 3600 +
    // 1800 = 5400 seconds. The options come before and after the duration, and both orders must be
    // understood.
    const auto run = owlstay({"on", "--no-pid", "1h30m", "--name", "nightly build"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Hold free = onlyHold();
    EXPECT_FALSE(free.pid);
    EXPECT_EQ(free.name, "nightly build");
    EXPECT_EQ(free.until, free.since + 5400);
}

TEST_F(Owlstay, UntilATimeOfDayInTheLocalZone) {
    // In a POSIX TZ string the sign counts westwards: XYZ-5:30 lies east of UTC, so its local time
    // is UTC + 19800 seconds, and ABC+3:30 lies west, at UTC - 12600. Half-hour zones catch code
    // that works with whole hours.
    const std::pair<const char*, int> zones[] = {{"XYZ-5:30", 19800}, {"ABC+3:30", -12600}};
    // Two hours ahead, and two hours back: that time of day comes again tomorrow, 22 hours on.
    const std::pair<int, const char*> aims[] = {{7200, " (2h"}, {-7200, " (22h"}};
    {
        for (const auto& [zone, offset] : zones) {
            for (const auto& [aim, shown] : aims) {
                SCOPED_TRACE(std::string(zone) + ", " + std::to_string(aim));
                Holds::removeAll(holds());
                // The zone is given to the command alone. The test works out the local time by
                // adding the offset itself, so its own zone has no influence on the expected
                // result.
                extraEnv["TZ"] = zone;
                const std::time_t now = std::time(nullptr);
                // rounded up to the next minute
                const std::time_t local = now + offset + aim + 60;
                // Five characters and the terminating zero are needed for HH:MM.
                char target[8];
                // Adding a minute and dropping the seconds gives a time more than 0 and at most 60
                // seconds past the aim. At 10:00:20 local time, two hours on becomes 12:01:20 and
                // is passed as 12:01, which is 7240 seconds away.
                std::snprintf(target, sizeof target, "%02d:%02d",
                              static_cast<int>((local % 86400 + 86400) % 86400 / 3600),
                              static_cast<int>((local % 3600 + 3600) % 3600 / 60));
                const auto run = owlstay({"on", "--no-pid", "until", target});
                ASSERT_EQ(run.status, 0) << run.err;
                // The shown part ends after the hours because the minutes depend on the second at
                // which the test runs: two hours ahead may read 2h or 2h 1m.
                EXPECT_NE(run.out.find(std::string("until ") + target + shown), std::string::npos) << run.out;
                const Hold hold = onlyHold();
                ASSERT_TRUE(hold.until);
                EXPECT_GE(hold.since, static_cast<double>(now));
                EXPECT_LE(hold.since, wallNow());
                // Wraps a time that has gone by into tomorrow: -7200 + 86400 = 79200 seconds, or
                // 22 hours, while 7200 stays as it is. The two bounds below are those of the
                // rounding to the next minute.
                const int span = (aim + 86400) % 86400;
                EXPECT_GT(*hold.until - hold.since, span);
                EXPECT_LE(*hold.until - hold.since, span + 60);
            }
        }
    }
}

TEST_F(Owlstay, AnyNameGivesValidJsonInTheAppsOwnForm) {
    const std::pair<std::string, std::string> names[] = {
        {"quote \" and back\\slash", "quote \" and back\\slash"},
        {"controls \x01\x1b[31m\x7f", "controls \x01\x1b[31m\x7f"},
        {"line\nbreak\ttab\r", "line\nbreak\ttab\r"},
        {"non-ASCII \xc3\xbc\xc3\xb1 \xf0\x9f\x98\x80", "non-ASCII \xc3\xbc\xc3\xb1 \xf0\x9f\x98\x80"},
        {"broken \xff\xc3 bytes \xed\xa0\x80",
         "broken \xef\xbf\xbd\xef\xbf\xbd bytes \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"trailing newline\n\n", "trailing newline\n\n"},
        {"", "(session "}, // an empty name falls back to the session's own, "bash (session 42)"
    };
    // Valid text is stored unchanged, control characters included, and onlyHold() also compares
    // the escaping in the file with the app's. In the broken name, each byte that is no part of
    // valid UTF-8 becomes one U+FFFD: one for \xff, one for the lone \xc3 and three for
    // \xed\xa0\x80, which encodes a surrogate.
    for (const auto& [given, stored] : names) {
        Holds::removeAll(holds());
        const auto run = owlstay({"on", "--no-pid", "--name", given});
        ASSERT_EQ(run.status, 0) << given << run.err;
        if (given.empty()) {
            // What stands before the bracket depends on the program that leads the session the
            // tests run in, so just the fixed part is looked for.
            EXPECT_NE(onlyHold().name.find(stored), std::string::npos) << onlyHold().name;
        } else {
            EXPECT_EQ(onlyHold().name, stored) << given;
        }
        // The file keeps the escape character, in JSON form, but the line printed for the user
        // must not contain it.
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "control characters reach the terminal";
    }
}

TEST_F(Owlstay, IdentifiersAreSanitisedIntoFileNames) {
    const std::pair<std::string, std::string> ids[] = {
        {"term 1/a", "term 1/a"},
        {"a.b-c_D9", "a.b-c_D9"},
        {"\xc3\xa9\xf0\x9f\x98\x80x", "\xc3\xa9\xf0\x9f\x98\x80x"},
        {"bad\xff", "bad\xef\xbf\xbd"},
    };
    // The id itself is kept as given, apart from invalid UTF-8, which becomes U+FFFD; the file
    // name is then derived from the stored id. The release has to go through the same two steps,
    // or off would look for another file than the one on wrote.
    for (const auto& [given, stored] : ids) {
        Holds::removeAll(holds());
        ASSERT_EQ(owlstay({"on", "--no-pid", "--id", given}).status, 0) << given;
        EXPECT_EQ(holdFiles(), std::vector<std::string>{holdFileName(stored)}) << given;
        EXPECT_EQ(onlyHold().id, stored);
        // off finds the same file.
        EXPECT_EQ(owlstay({"off", "--id", given}).status, 0) << given;
        EXPECT_TRUE(onlyHold().released) << given;
    }
}

TEST_F(Owlstay, BadInputIsRefusedInOneLineAndChangesNothing) {
    // The arguments, and what the one line must name.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "no command given"},
        {{"frob"}, "frob"},
        {{"on", "5x"}, "5x"},
        {{"on", "1.5x"}, "1.5x"},
        {{"on", "1h30"}, "1h30"},
        {{"on", "1.h"}, "1.h"},
        {{"on", "0m"}, "0m"},
        {{"on", "0.5s"}, "0.5s"},
        {{"on", "400d"}, "400d"},
        {{"on", "31536001"}, "31536001"}, // one second past 365 days
        {{"on", "365d1s"}, "365d1s"},
        {{"on", "99999999999999999999h"}, "99999999999999999999h"},
        {{"on", "4h", "2h"}, "2h"},
        {{"on", "--bogus"}, "--bogus"},
        {{"on", "--bogus\nsecond line\x1b[2J"}, "--bogus?second line?[2J"},
        {{"on", "--name"}, "--name"},
        {{"on", "--why"}, "--why"},
        {{"on", "--id", ""}, "--id"},
        {{"on", "--name", std::string(128 * 1024 - 100, 'n')}, "--name"},
        {{"on", "--name=" + std::string(1001, 'n')}, "--name"},
        {{"on", "--why=" + std::string(1001, 'w')}, "--why"},
        {{"on", "--id", std::string(129, 'i')}, "--id"},
        // A file the listings would hide while the app keeps the machine awake for it.
        {{"on", "--id", ".build"}, "begin with a dot"},
        {{"on", "--id", "."}, "begin with a dot"},
        {{"on", "--id", ".."}, "begin with a dot"},
        {{"on", "--id", "../../x"}, "begin with a dot"},
        {{"run", "--id", "../up", "--", "true"}, "begin with a dot"},
        {{"on", "--pid", "abc"}, "abc"},
        {{"on", "--pid", "0"}, "--pid 0"},
        {{"on", "--pid", "2147483648"}, "2147483648"},
        {{"on", "--pid", "999999999"}, "999999999"},
        {{"on", "until", "25:00"}, "25:00"},
        {{"on", "until"}, "until"},
        {{"on", "extra", "words"}, "extra"},
        {{"run", "2h"}, "run needs a command"},
        {{"run", "--pid", "1", "--", "true"}, "--pid"},
        {{"off", "--bogus"}, "--bogus"},
        {{"list", "--yaml"}, "--yaml"},
        {{"list", "--all", "--yaml"}, "--yaml"},
        {{"status", "now"}, "now"},
        {{"events", "--tail"}, "--tail"},
        {{"wait-sleep", "5m"}, "5m"},
    };
    // Limits worth knowing among the cases: 365 days are 31536000 seconds, so 31536001 is refused;
    // 0.5s is cut to zero seconds; 2147483648 is one more than a 32-bit signed pid can hold;
    // 999999999 is beyond any pid Linux gives out. The folders are not reset between cases because
    // a refusal must leave nothing to reset.
    for (const auto& [arguments, named] : cases) {
        std::string shown;
        for (const auto& a : arguments) {
            shown += a + " ";
        }
        const auto run = owlstay(arguments);
        // Status 2 is for wrong arguments, which sets it apart from 1, a failure while doing the
        // work, and 3, a switch that is not permitted.
        EXPECT_EQ(run.status, 2) << shown << run.err;
        EXPECT_TRUE(run.err.starts_with("owlstay: ")) << shown << run.err;
        EXPECT_TRUE(run.err.ends_with("; see 'owlstay --help'\n")) << shown << run.err;
        // One line feed in total, even for the argument that contains one itself: control
        // characters from the user's input are shown as question marks, so the message cannot
        // break into two lines or send codes to the terminal.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << shown << run.err;
        EXPECT_NE(run.err.find(named), std::string::npos) << shown << run.err;
        EXPECT_TRUE(run.out.empty()) << shown;
        EXPECT_EQ(calls(), "") << shown;
        // Not even the folder may exist, so the arguments must be checked before the first file is
        // made, and by the line above before the first helper runs.
        EXPECT_FALSE(fs::exists(holds())) << shown;
    }
}

TEST_F(Owlstay, MissingRuleSaysHowToSetUpAndLeavesNoHold) {
    extraEnv["OWL_FAKE_SUDO_FAIL"] = "sudo: a password is required";
    const auto refused = owlstay({"on", "4h"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.err.find("a password is required"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("setup"), std::string::npos) << refused.err;
    EXPECT_EQ(holdFiles(), std::vector<std::string>{});
    EXPECT_EQ(pref("EnabledVia"), "");

    // Test mode never falls back to the real helpers: without a stand-in nothing runs. (The scripted
    // pmset also answers for the helper without root, as in the app.)
    extraEnv.clear();
    // Each helper in turn is renamed away, and its absence must be noticed before either of the
    // two has run: with pmset gone the log stays empty, so sudo was not called for a target that
    // is not there.
    for (const char* helper : {"pmset", "sudo"}) {
        SCOPED_TRACE(helper);
        fs::remove(root / "calls");
        const std::string kept = root / "kept";
        fs::rename(root / ("tools/" + std::string(helper)), kept);
        const auto missing = owlstay({"on"});
        // Put back before the checks, with its mode bits unchanged, so the next round has a full
        // set of tools again.
        fs::rename(kept, root / ("tools/" + std::string(helper)));
        // Not 3: a helper that cannot be found is an error of another kind than a rule that is not
        // set up.
        EXPECT_EQ(missing.status, 1);
        EXPECT_NE(missing.err.find(std::string("no stand-in for ") + helper), std::string::npos)
            << missing.err;
        EXPECT_EQ(holdFiles(), std::vector<std::string>{});
        EXPECT_EQ(calls(), "");
    }
}

TEST_F(Owlstay, TheSessionsOwnSwitchNeedsNoRuleAndHandsOverToItOnlyWhenRefused) {
    // The script logs its call and prints the same refusal whatever happens, so its exit status
    // alone decides how the command goes on: 0 is granted, 3 hands over to the rule and 1 is a
    // failure.
    const auto ownSwitch = [&](int status) {
        tool("pmset-read", "#!/bin/sh\nprintf 'own %s\\n' \"$*\" >>\"$OWL_FAKE_ROOT/calls\"\n"
                           "echo 'pmset: logind does not let this session block sleep' >&2\nexit " +
                               std::to_string(status) + "\n");
    };
    const std::string rule = "sudo -n " + root / "tools" + "/pmset -a disablesleep 1\n";
    // Granted: no sudo, no rule needed.
    ownSwitch(0);
    // If the command turned to sudo here after all, the run would fail, so a status of 0 proves
    // that the session's own switch was enough.
    extraEnv["OWL_FAKE_SUDO_FAIL"] = "sudo: a password is required";
    auto run = owlstay({"on", "1h"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(calls(), "own -a disablesleep 1\n");
    EXPECT_EQ(pref("EnabledVia"), "cli");
    EXPECT_EQ(holdFiles().size(), 1u);
    fs::remove_all(holds());
    fs::remove(root / "calls");

    // Refused (an SSH session): the rule, and when it is missing both reasons and the way out.
    ownSwitch(3);
    run = owlstay({"on", "1h"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(calls(), "own -a disablesleep 1\n" + rule);
    // The helper's "pmset: " prefix is replaced by the command's own, and the text must come as a
    // line to itself, before the advice on the rule.
    EXPECT_NE(run.err.find("owlstay: logind does not let this session block sleep\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("the password-free switch is not set up"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("setup"), std::string::npos) << run.err;
    EXPECT_EQ(holdFiles(), std::vector<std::string>{});
    fs::remove(root / "calls");
    // Drops the failure of sudo, so the same refusal by the session's own switch now ends in
    // success by way of the rule.
    extraEnv.clear();
    run = owlstay({"on", "1h"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(calls().starts_with("own -a disablesleep 1\n" + rule)) << calls();
    fs::remove_all(holds());
    fs::remove(root / "calls");

    // Any other failure is reported as it is; the rule would not mend it.
    ownSwitch(1);
    // With status 1 sudo must not appear in the log, and the helper's message is passed on with
    // its prefix, as part of one error line.
    run = owlstay({"on", "1h"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(calls(), "own -a disablesleep 1\n");
    EXPECT_NE(run.err.find("couldn't keep the machine awake: pmset: logind"), std::string::npos) << run.err;
}

// The switch is skipped only when the helper would find its holder live and do nothing: the record
// names a running holder by pid and start time, run by its user with the helper's exact command line.
// Any doubt leaves the decision to the helper.
TEST_F(Owlstay, ALiveHolderOfTheHelpersIsNotSwitchedAgain) {
    if (!fs::exists("/usr/bin/dbus-daemon") ||
        std::system("/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null") != 0) {
        GTEST_SKIP() << "needs dbus-daemon and python3-dbus (scripts/deps.sh installs them)";
    }
    // logind: the tests' stand-in on a private bus, listing the pids in logind/listed as holders.
    const std::string address = "unix:path=" + root / "bus";
    fs::create_directories(root / "logind");
    writeFile(root / "bus.conf", "<busconfig><type>session</type><listen>" + address +
                                     "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow "
                                     "user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/><allow "
                                     "receive_type=\"*\"/></policy></busconfig>\n");
    // Without forking, the daemon stays the test's direct child and ends with it. Its socket file
    // is the sign that clients can connect.
    test::ChildProcess bus("/usr/bin/dbus-daemon", {"--config-file=" + root / "bus.conf", "--nofork"}, {});
    ASSERT_TRUE(test::eventually([&] { return fs::exists(root / "bus"); }));
    test::ChildProcess logind("/usr/bin/python3", {OWL_FAKE_LOGIND, root / "logind"},
                              {{"DBUS_SYSTEM_BUS_ADDRESS", address}});
    ASSERT_TRUE(test::eventually([&] { return fs::exists(root / "logind/ready"); }));
    // This version grants the switch and logs the call, so whether the helper was asked at all can
    // be read from the log's first line.
    tool("pmset-read", "#!/bin/sh\nprintf 'own %s\\n' \"$*\" >>\"$OWL_FAKE_ROOT/calls\"\n");
    const std::string user = root / "host/run/user/owlstay";
    const std::string system = root / "host/run/owlstay";
    // The holder the helper starts lives beside it, with its state folder as its one argument.
    fs::copy_file(OWL_FAKE_INHIBIT, root / "tools/owlstay-holder");
    // Two real processes with the holder's program path and a folder as the one argument, one per
    // folder. A record is believed by comparing it with a running process, so files alone would
    // not be enough for the cases that must skip the switch.
    test::ChildProcess userHolder(root / "tools/owlstay-holder", {user}, {});
    test::ChildProcess systemHolder(root / "tools/owlstay-holder", {system}, {});
    fs::create_directories(root / "holder");
    // A process that really runs, under a correct pid and start time, but from another program. It
    // shows that being alive is not enough to count as the holder.
    fs::copy_file("/bin/sleep", root / "holder/other");
    test::ChildProcess other(root / "holder/other", {"60"}, {});
    // Gives the process's start time, field 22 of /proc/PID/stat, as text. The program name in
    // field 2 may contain spaces and brackets, so reading begins after the last closing bracket,
    // at field 3, and the loop's twentieth read is the one that is returned.
    const auto startTime = [](pid_t pid) {
        const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 22 && fields >> field; ++i) {
        }
        return field;
    };
    ASSERT_TRUE(test::eventually([&] { return !startTime(systemHolder.pid()).empty(); }));
    const std::string start = startTime(userHolder.pid());
    ASSERT_FALSE(start.empty());
    // The form of a holder record: a pid line and a start line, nothing more. The start time tells
    // the recorded process from a later one that was given the same pid.
    const auto record = [](pid_t pid, const std::string& since) {
        return "pid=" + std::to_string(pid) + "\nstart=" + since + "\n";
    };
    const std::string live = record(userHolder.pid(), start);
    const std::string liveSystem = record(systemHolder.pid(), startTime(systemHolder.pid()));
    const std::string bothListed =
        std::to_string(userHolder.pid()) + "\n" + std::to_string(systemHolder.pid()) + "\n";

    struct Case {
        const char* what;
        std::string folder;
        std::string text;
        std::map<std::string, std::optional<std::string>> env;
        const char* answer; // the helper's remembered answer, nullptr for none
        // The expected result: whether the helper is called. When it is not, the log must be
        // empty, since the record, the process and logind's list together already prove that the
        // machine is kept awake.
        bool switched;
        std::string answerFile = "switch"; // its name: "switch-ID" for session ID
        bool fifo = false;                 // a FIFO stands where the answer would be
        bool listed = true;                // logind lists the holders
    };
    // Each case departs from the live one in a single respect where it can. "Started later"
    // appends a zero to the start time, so 12345 becomes 123450 under the same pid, as if the pid
    // had been reused; "malformed" adds one line to a record that is otherwise right.
    const Case cases[] = {
        {"live", user, live, {{"OWL_PRETEND_ROOT", "0"}}, nullptr, false},
        {"live, logind said own", user, live, {{"OWL_PRETEND_ROOT", "0"}}, "own\n", false},
        // Started by another switch that logind has not confirmed (and may never): the helper decides.
        {"live, not listed by logind",
         user,
         live,
         {{"OWL_PRETEND_ROOT", "0"}},
         nullptr,
         true,
         "switch",
         false,
         false},
        {"root's, for root", system, liveSystem, {{"OWL_PRETEND_ROOT", "1"}}, nullptr, false},
        {"started later",
         user,
         record(userHolder.pid(), start + "0"),
         {{"OWL_PRETEND_ROOT", "0"}},
         nullptr,
         true},
        {"not the holder",
         user,
         record(other.pid(), startTime(other.pid())),
         {{"OWL_PRETEND_ROOT", "0"}},
         nullptr,
         true},
        {"the holder of the other folder", user, liveSystem, {{"OWL_PRETEND_ROOT", "0"}}, nullptr, true},
        {"malformed", user, live + "extra\n", {{"OWL_PRETEND_ROOT", "0"}}, nullptr, true},
        {"logind refused lately", user, live, {{"OWL_PRETEND_ROOT", "0"}}, "root\n", true},
        {"logind refused this session lately",
         user,
         live,
         {{"OWL_PRETEND_ROOT", "0"}, {"XDG_SESSION_ID", "c7"}},
         "root\n",
         true,
         "switch-c7"},
        // Polkit's answer for an SSH session says nothing about the desktop's.
        {"logind refused another session",
         user,
         live,
         {{"OWL_PRETEND_ROOT", "0"}, {"XDG_SESSION_ID", "2"}},
         "root\n",
         false,
         "switch-c7"},
        {"an odd session id names no file",
         user,
         live,
         {{"OWL_PRETEND_ROOT", "0"}, {"XDG_SESSION_ID", "../switch"}},
         "root\n",
         true},
        // A FIFO is never opened for reading, so it neither hangs the command nor counts as an answer.
        {"the answer is a FIFO", user, live, {{"OWL_PRETEND_ROOT", "0"}}, "", false, "switch", true},
        {"the user's, for root", user, live, {{"OWL_PRETEND_ROOT", "1"}}, nullptr, true},
        {"root's, for the user", system, liveSystem, {{"OWL_PRETEND_ROOT", "0"}}, nullptr, true},
        // (As root, sudo's caller would be refused the test's own helpers, which root does not own.)
        {"through sudo", user, live, {{"OWL_PRETEND_ROOT", "0"}, {"SUDO_UID", "1000"}}, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.env.contains("SUDO_UID") && ::geteuid() == 0) {
            continue;
        }
        // Earlier records and answers live below host, the marker below config. All of it goes, or
        // a case could pass on what the one before left.
        fs::remove_all(root / "host");
        fs::remove_all(holds());
        fs::remove_all(root / "config");
        fs::remove(root / "calls");
        fs::create_directories(c.folder);
        // The remembered answer is written to the user's folder whichever folder holds the record,
        // so it has to exist for root's cases too.
        fs::create_directories(user);
        writeFile(c.folder + "/holder", c.text);
        // Asked first, because the FIFO case also has an answer text that is not null and would
        // otherwise get an ordinary file.
        if (c.fifo) {
            ASSERT_EQ(::mkfifo((user + "/" + c.answerFile).c_str(), 0600), 0);
        } else if (c.answer != nullptr) {
            // Written now, so it counts as a fresh answer.
            writeFile(user + "/" + c.answerFile, c.answer);
        }
        extraEnv = c.env;
        extraEnv["DBUS_SYSTEM_BUS_ADDRESS"] = address;
        // An empty list stands for a logind that does not know the holder. It is rewritten for
        // each case, so one unlisted case does not affect the next.
        writeFile(root / "logind/listed", c.listed ? bothListed : "");
        const auto run = test::runToEnd(OWL_COMMAND, {"on", "1h"}, env(), root / "scratch");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("Keeping awake until "), std::string::npos) << run.out;
        // Both directions are checked at once: the call must be there when the case expects a
        // switch and must be missing when it does not. The marker and the hold are required either
        // way, as skipping the helper must not skip the record of the switch.
        EXPECT_EQ(calls().starts_with("own -a disablesleep 1\n"), c.switched) << calls();
        EXPECT_EQ(pref("EnabledVia"), "cli");
        EXPECT_EQ(holdFiles().size(), 1u);
    }
    // A live record reached through a link is no proof: the helper, which never follows one, is asked.
    fs::remove_all(root / "host");
    fs::remove_all(holds());
    fs::remove(root / "calls");
    fs::create_directories(user);
    // The linked file has the right content and the list from the last case still names both
    // holders, so the link is the one thing that differs from the case that skips the switch.
    writeFile(root / "elsewhere", live);
    fs::create_symlink(root / "elsewhere", user + "/holder");
    extraEnv = {{"OWL_PRETEND_ROOT", "0"}, {"DBUS_SYSTEM_BUS_ADDRESS", address}};
    ASSERT_EQ(owlstay({"on", "1h"}).status, 0);
    EXPECT_TRUE(calls().starts_with("own -a disablesleep 1\n")) << calls();
}

// Twenty agents at once, through the real helper with its stand-ins for the holder and busctl: twenty
// holds, one holder, the setting on, and every one of them told so only once logind listed it.
// Twenty agents at once, against a logind that lists the holder at once, a second and a half late, or
// never: each on ends 0 only once the holder is listed, and then there are twenty holds and one holder;
// never listed, every on fails saying so, and no hold, marker or holder is left.
TEST_F(Owlstay, TwentyAtOnceMakeTwentyHoldsAndOneHolder) {
    fs::remove(root / "tools/pmset-read");
    fs::create_symlink(OWL_PMSET, root / "tools/pmset-read");
    fs::copy_file(OWL_FAKE_INHIBIT, root / "tools/owlstay-holder");
    tool("busctl", test::fakeBusctl);
    // Where the session's own holder goes unlisted the rule's turn comes: the same helper, as root.
    fs::remove(root / "tools/pmset");
    fs::create_symlink(OWL_PMSET, root / "tools/pmset");
    // Drops -n and runs the helper with OWL_PRETEND_ROOT=1, overriding the "0" set below for the
    // command. The helper thus takes root's path without the test needing root.
    tool("sudo", "#!/bin/sh\nprintf 'sudo %s\\n' \"$*\" >>\"$OWL_FAKE_ROOT/calls\"\nshift\n"
                 "OWL_PRETEND_ROOT=1 exec \"$@\"\n");
    fs::create_directories(root / "host/run/user");
    extraEnv["OWL_PRETEND_ROOT"] = "0";
    // Finds holders by the first argument in /proc, where a zero byte ends each argument;
    // including that byte means the whole path must match. The path lies in this test's own
    // folder, so holders of other tests or of the machine are not counted, and processes started
    // with --try are left out.
    const auto holderProcesses = [&] {
        std::vector<pid_t> holders;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string line = readFile(entry.path() / "cmdline");
            if (line.starts_with(root / "tools/owlstay-holder" + '\0') &&
                line.find("--try") == std::string::npos) {
                holders.push_back(std::stoi(entry.path().filename()));
            }
        }
        return holders;
    };
    struct Case {
        const char* logind;
        std::optional<std::chrono::milliseconds> listsAfter; // never when absent
    };
    // An absent time stands for never. That differs from zero, which means that the marker file
    // that hides the holder is not made at all.
    for (const Case& c : {Case{"lists at once", 0ms}, Case{"lists late", 1500ms}, Case{"never lists", {}}}) {
        SCOPED_TRACE(c.logind);
        fs::remove_all(holds());
        fs::remove_all(root / "config");
        // An empty optional compares unequal to 0ms, so the late and the never case both start
        // with the holder unlisted.
        if (c.listsAfter != 0ms) {
            writeFile(root / "tools/unlisted", "");
        }
        std::vector<std::unique_ptr<test::ChildProcess>> runs;
        for (int i = 0; i < 20; ++i) {
            // The shell replaces itself with the command, so the status waited for is the
            // command's own. Each run has its own id, as one id would give one file for all, and
            // its own error file, so the messages do not mix.
            runs.push_back(std::make_unique<test::ChildProcess>(
                "/bin/sh",
                std::vector<std::string>{"-c", R"(exec "$0" on --no-pid --id "$1" 1h >/dev/null 2>"$2")",
                                         OWL_COMMAND, "agent-" + std::to_string(i),
                                         root / ("err." + std::to_string(i))},
                env()));
        }
        if (c.listsAfter && *c.listsAfter > 0ms) {
            std::this_thread::sleep_for(*c.listsAfter);
            // Counts finished holds with readAll and not the files in the folder, because a run
            // that is still waiting may already have a staged file there.
            EXPECT_EQ(Holds::readAll(holds()).size(), 0u) << "no hold before logind lists the holder";
            EXPECT_EQ(pref("EnabledVia"), "");
            fs::remove(root / "tools/unlisted");
        }
        for (int i = 0; i < 20; ++i) {
            // The limit is generous since the twenty runs may have to wait for one another. Each
            // run is waited for before the holders are counted, so none can start another one
            // later.
            const std::optional<int> status = runs[i]->wait(90s);
            const std::string said = readFile(root / ("err." + std::to_string(i)));
            if (c.listsAfter) {
                EXPECT_EQ(status, 0) << said;
            } else {
                EXPECT_EQ(status, 1);
                EXPECT_TRUE(said.starts_with("owlstay: couldn't keep the machine awake: ")) << said;
            }
        }
        const auto holders = holderProcesses();
        if (c.listsAfter) {
            EXPECT_EQ(calls(), "") << "the session's own switch, never the rule";
            EXPECT_EQ(Holds::readAll(holds()).size(), 20u);
            EXPECT_EQ(pref("EnabledVia"), "cli");
            // The one process found must also be the one on record; a second holder that had
            // overwritten the record, or a record left by a holder that has gone, would show as a
            // difference.
            const auto holder = parseHolderRecord(readFile(root / "host/run/user/owlstay/holder"));
            ASSERT_TRUE(holder);
            EXPECT_EQ(holders, std::vector<pid_t>{holder->pid});
        } else {
            // Here the folder is listed as it is, so a staged file that a failed run did not take
            // away would be noticed.
            EXPECT_EQ(holdFiles(), std::vector<std::string>{});
            EXPECT_EQ(pref("EnabledVia"), "");
            EXPECT_EQ(holders, std::vector<pid_t>{}) << "an unlisted holder is ended by whoever started it";
        }
        for (const pid_t pid : holders) {
            ::kill(pid, SIGTERM);
        }
        // The next case counts holders from nothing, so it may not begin while one of these is
        // still ending.
        ASSERT_TRUE(test::eventually([&] { return holderProcesses().empty(); }));
    }
}

// The command's marker, with its time, also over the app's own: a relaunch after a crash of the app
// then keeps this boot's holds instead of restoring sleep and deleting them.
TEST_F(Owlstay, RecordsItsOwnMarkerAlsoOverTheAppsOne) {
    PlistPreferences app = preferences();
    // Sets the scene of an app that had switched by itself, with an old time, next to a setting
    // that has nothing to do with the marker.
    app.set(Names::bundleID, "EnabledVia", std::string("app"));
    app.set(Names::bundleID, "EnabledByUs", 1700000000.0);
    app.set(Names::bundleID, "KeepScreenOn", true);
    // Writes the values to the file before the command runs. The result is an error when there is
    // one, so false means success.
    ASSERT_FALSE(app.synchronise(Names::bundleID));
    const double before = wallNow();
    ASSERT_EQ(owlstay({"on", "1h"}).status, 0);
    EXPECT_EQ(pref("EnabledVia"), "cli");
    // The command must replace the old time along with the name, or the marker would claim a
    // switch made long ago. pref() cuts fractions, hence the floor on the other side.
    EXPECT_GE(std::stod(pref("EnabledByUs")), std::floor(before));
    EXPECT_EQ(preferences().get(Names::bundleID, "KeepScreenOn"), PrefValue(true)) << "other keys stay";

    // A preferences file that cannot be written: the hold stands, and the command says what is missing.
    fs::remove_all(root / "config");
    // A plain file where the folder should be makes creating anything below it fail, even for
    // root, which changed access rights would not.
    writeFile(root / "config", "not a folder");
    fs::remove_all(holds());
    const auto unrecorded = owlstay({"on", "1h"});
    // Status 1 although the machine is kept awake: the hold is not taken back, because the switch
    // has happened and the hold is what accounts for it.
    EXPECT_EQ(unrecorded.status, 1);
    EXPECT_NE(unrecorded.err.find("couldn't record the switch in Owlstay's preferences"), std::string::npos)
        << unrecorded.err;
    EXPECT_EQ(holdFiles().size(), 1u);
}

TEST_F(Owlstay, OffReleasesOnceAndKeepsTheRest) {
    ASSERT_EQ(owlstay({"on", "--id", "mine", "2h"}).status, 0);
    const Hold on = onlyHold();
    // Clears the calls made by on, so that the empty log checked further down speaks of off alone.
    fs::remove(root / "calls");

    const double before = wallNow();
    const auto off = owlstay({"off", "--id", "mine"});
    ASSERT_EQ(off.status, 0) << off.err;
    const Hold released = onlyHold();
    ASSERT_TRUE(released.released);
    EXPECT_GE(*released.released, before);
    // Releasing adds a time and changes nothing else. The four comparisons guard against a rewrite
    // that would restart the hold or lose its end, its process or its name.
    EXPECT_EQ(released.since, on.since);
    EXPECT_EQ(released.until, on.until);
    EXPECT_EQ(released.pid, on.pid);
    EXPECT_EQ(released.name, on.name);
    EXPECT_EQ(calls(), "") << "releasing needs no helper";

    const auto again = owlstay({"off", "--id", "mine"});
    EXPECT_EQ(again.status, 0);
    // The first release time must stay. The wait before sleep is counted from it, so a repeated
    // off that renewed it would keep the machine awake for longer each time.
    EXPECT_EQ(onlyHold().released, released.released);

    const auto unknown = owlstay({"off", "--id", "nobody"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("nobody"), std::string::npos);
}

// What `off` says of when the machine may sleep: the released holds' own quiet time (a rule's may be
// none), or their timer where it ends them first, the latest of them.
TEST_F(Owlstay, OffSaysWhenTheReleasedHoldsLetTheMachineSleep) {
    // 170 seconds are rounded up to 3 minutes, and remain so while the test uses up to 49 of them.
    // They also end before the sessions' quiet time of 10 minutes, which makes the timer the
    // deciding one.
    const std::string soon = std::to_string(static_cast<long long>(wallNow()) + 170);
    const struct {
        const char* what;
        std::vector<std::string> holds;
        std::string said;
    } cases[] = {
        {"the sessions' quiet time", {R"({"id":"a","since":1})"}, "in 10 minutes"},
        {"a rule's hold with no quiet time", {R"({"id":"a","since":1,"quiet":0})"}, "now"},
        {"a quiet time of its own", {R"({"id":"a","since":1,"quiet":90})"}, "in 2 minutes"},
        {"a timer that ends it first", {R"({"id":"a","since":1,"until":)" + soon + "}"}, "in 3 minutes"},
        {"the latest of two",
         {R"({"id":"a","since":1,"quiet":0})", R"({"id":"b","since":1,"quiet":60})"},
         "in 1 minute"},
    };
    // The times are rounded up to whole minutes, so 90 seconds read as 2 minutes, and the longest
    // wait among several holds is the one announced: 0 and 60 seconds together give 1 minute.
    for (const auto& one : cases) {
        SCOPED_TRACE(one.what);
        fs::remove_all(support());
        // Makes the folders and one hold the way the command does. The file for id a is then
        // overwritten with the case's own text.
        ASSERT_EQ(owlstay({"on", "--no-pid", "--id", "a"}).status, 0);
        char id = 'a';
        for (const std::string& hold : one.holds) {
            // The letter advances with each hold and gives a.json and b.json. The names have to
            // match the ids inside, since a file not named after its hold's id is skipped.
            writeFile(holds() + "/" + id++ + ".json", hold);
        }
        const auto off = owlstay({"off", "--all"});
        EXPECT_EQ(off.status, 0) << off.err;
        EXPECT_NE(
            off.out.find("; the machine may sleep " + one.said + " unless another hold keeps it awake.\n"),
            std::string::npos)
            << off.out;
    }
}

TEST_F(Owlstay, OffAllReleasesEveryHoldAndLeavesOtherFilesAlone) {
    ASSERT_EQ(owlstay({"on", "--id", "a", "--no-pid"}).status, 0);
    ASSERT_EQ(owlstay({"on", "--id", "b", "--name", "tab\there \"q\"", "3h"}).status, 0);
    // A hold another writer made, with spaces and a fraction, and files that are no holds.
    writeFile(holds() + "/c.json", R"({ "since": 100.7, "id": "c", "pid": 1 })");
    // A file with the right ending but broken content, and one that does not look like a hold at
    // all. Neither counts among the three released, and both must keep their bytes.
    writeFile(holds() + "/broken.json", "{");
    writeFile(holds() + "/note.txt", "hello");

    const auto off = owlstay({"off", "--all"});
    ASSERT_EQ(off.status, 0) << off.err;
    EXPECT_NE(off.out.find("Released 3 holds"), std::string::npos) << off.out;
    const auto all = Holds::readAll(holds());
    ASSERT_EQ(all.size(), 3u);
    for (const auto& hold : all) {
        EXPECT_TRUE(hold.released) << hold.id;
        // The file written by hand had spaces and another key order; after the release it must
        // have the app's form like the others.
        expectCanonical(hold);
    }
    // Sorted by start, and 100 seconds after the epoch is by far the oldest. The hold had no name,
    // so its id is shown, and the fraction of 100.7 is dropped.
    EXPECT_EQ(all[0].id, "c");
    EXPECT_EQ(all[0].name, "c");
    EXPECT_EQ(all[0].since, 100);
    EXPECT_EQ(readFile(holds() + "/broken.json"), "{");
    EXPECT_EQ(readFile(holds() + "/note.txt"), "hello");
    // Three holds and the two foreign files. A staged file left from rewriting would make it six.
    EXPECT_EQ(holdFiles().size(), 5u) << "no temporary file is left";
}

// Anything but a regular file where the command reads one: never a hang (each run is bounded), one
// line naming it, and every good hold still listed and released, as the app reads them.
TEST_F(Owlstay, HostileFilesAreSkippedAndEveryGoodHoldStillCounts) {
    tool("systemd-inhibit", fakeSystemdInhibit);
    writeFile(root / "inhibitors", "");
    const std::string h = holds();
    // One obstacle at a time, made after a good hold exists, together with the end of the line
    // that must report it.
    struct Plant {
        const char* what;
        std::function<void()> make;
        std::string named; // the line's end
    };
    const Plant plants[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo((h + "/x.json").c_str(), 0600), 0); }, "/x.json: is a FIFO"},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", h + "/z.json"); },
         "/z.json: is a link"},
        {"a folder", [&] { fs::create_directory(h + "/d.json"); }, "/d.json: is a folder"},
        {"a huge sparse file",
         [&] {
             writeFile(h + "/big.json", "{");
             // Extending the file leaves a hole, so it takes hardly any room on disk while its
             // size is far above the limit of 16384 bytes.
             fs::resize_file(h + "/big.json", 64 * 1024 * 1024);
         },
         "/big.json: is larger than 16384 bytes"},
        {"a line feed in a name", [&] { writeFile(h + "/evil\n.json", R"({"id":"evil\n","since":1})"); },
         "/evil?.json: is not named after its hold's id"},
        {"a hold under another's name", [&] { writeFile(h + "/other.json", R"({"id":"good","since":1})"); },
         "/other.json: is not named after its hold's id"},
    };
    // The three listings must agree: the good hold is shown, the odd file is named on the error
    // output, and the exit status is still 0.
    const std::vector<std::vector<std::string>> readers{{"list"}, {"list", "--json"}, {"list", "--all"}};
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.what);
        fs::remove_all(support());
        ASSERT_EQ(owlstay({"on", "--no-pid", "--id", "good", "--name", "good one"}).status, 0);
        plant.make();
        for (const auto& arguments : readers) {
            const auto run = owlstay(arguments);
            EXPECT_EQ(run.status, 0) << arguments.back() << run.err;
            EXPECT_NE(run.out.find("good"), std::string::npos) << arguments.back() << run.out;
            // Checked from both ends, the folder's path in front and the reason at the back. The
            // line feed in one of the file names appears as a question mark, so the report stays
            // on one line.
            EXPECT_TRUE(run.err.ends_with(plant.named + "\n")) << arguments.back() << run.err;
            EXPECT_TRUE(run.err.starts_with("owlstay: skipped " + h + "/")) << run.err;
        }
        const auto off = owlstay({"off", "--all"});
        EXPECT_EQ(off.status, 0) << off.err;
        EXPECT_EQ(off.out,
                  "Released 1 hold; the machine may sleep in 10 minutes unless another hold keeps it "
                  "awake.\n");
        EXPECT_NE(off.err.find(plant.named), std::string::npos) << off.err;
        EXPECT_TRUE(onlyHold().released);
        // The id with a line feed must not be turned into a path of its own: the working directory
        // is where a file called evil would appear.
        EXPECT_FALSE(fs::exists(root / "scratch/evil")) << "nothing is written outside the folder";
    }

    // The holds folder as a link to a project: nothing there is listed or rewritten.
    fs::remove_all(support());
    fs::create_directories(root / "project");
    writeFile(root / "project/p.json", R"({"id":"p","since":1})");
    fs::create_directories(support());
    // The folder itself is a link here, not a file in it, so the hold in the project is perfectly
    // readable and is left alone solely because of the way it was reached.
    fs::create_directory_symlink(root / "project", h);
    const auto linked = owlstay({"off", "--all"});
    EXPECT_EQ(linked.out, "No holds to release.\n");
    EXPECT_EQ(linked.err, "owlstay: skipped " + h + ": is a link, not the holds folder\n");
    EXPECT_EQ(readFile(root / "project/p.json"), R"({"id":"p","since":1})");
    fs::remove(root / "calls");
    const auto through = owlstay({"on", "--no-pid", "1h"});
    // Writing through the link is refused as well, and before anything is switched, as the empty
    // log shows. The project still has the one file it began with.
    EXPECT_EQ(through.status, 1);
    EXPECT_NE(through.err.find("is a link or no folder"), std::string::npos) << through.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "project"), fs::directory_iterator()), 1);
    EXPECT_EQ(calls(), "") << "nothing switched";

    // The status and the events file.
    fs::remove_all(support());
    fs::create_directories(support());
    ASSERT_EQ(::mkfifo((support() + "/status.json").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((support() + "/events.jsonl").c_str(), 0600), 0);
    const std::string status = support() + "/status.json: is a FIFO\n";
    const std::string events = support() + "/events.jsonl: is a FIFO\n";
    // The same obstacle has different weight: status has nothing to show without its file and
    // fails, on merely loses the remarks it would draw from it, and events treats it as having no
    // events.
    for (const auto& [arguments, code, said] :
         std::vector<std::tuple<std::vector<std::string>, int, std::string>>{
             {{"status"}, 1, status},
             {{"status", "--json"}, 1, status},
             {{"on", "--no-pid", "1h"}, 0, status},
             {{"events"}, 0, events},
             {{"events", "--json"}, 0, events}}) {
        const auto run = owlstay(arguments);
        EXPECT_EQ(run.status, code) << arguments[0] << run.err;
        EXPECT_TRUE(run.err.starts_with("owlstay: skipped " + said)) << arguments[0] << run.err;
    }
}

TEST_F(Owlstay, RunHoldsForTheCommandsLifeAndReturnsItsStatus) {
    // The shell prints its own pid and ends with 7. Both must come through: the status unchanged,
    // and the pid equal to the hold's, which is possible because the command takes over the
    // process that wrote the hold.
    const auto run = owlstay({"run", "1h", "--", "/bin/sh", "-c", "echo $$; exit 7"});
    EXPECT_EQ(run.status, 7) << run.err;
    const Hold hold = onlyHold();
    ASSERT_TRUE(hold.pid);
    EXPECT_EQ(run.out, std::to_string(*hold.pid) + "\n") << "the command runs in the hold's process";
    EXPECT_EQ(hold.name, "sh");
    EXPECT_EQ(hold.until, hold.since + 3600);
    // When the command ends, so does the process the hold is bound to. The file itself remains,
    // which is why the counts further down go on from one.
    EXPECT_FALSE(Holds::isAlive(*hold.pid));

    // 127 is the shell's usual status for a command that is not found. The count shows that no
    // hold was left for something that never ran.
    const auto missing = owlstay({"run", "--", "no-such-command-here"});
    EXPECT_EQ(missing.status, 127);
    EXPECT_EQ(holdFiles().size(), 1u);

    // No "--" is needed where the first word cannot be a duration.
    const auto untimed = owlstay({"run", "true"});
    EXPECT_EQ(untimed.status, 0) << untimed.err;
    EXPECT_EQ(holdFiles().size(), 2u);
}

TEST_F(Owlstay, ListShowsTheHoldsInTheAppsOrder) {
    EXPECT_EQ(owlstay({"list"}).out, "No holds.\n");
    EXPECT_EQ(owlstay({"list", "--json"}).out, "[]\n");
    Hold older;
    older.id = "older";
    older.name = "build \x1b[2J";
    older.since = wallNow() - 60;
    // Process 1 exists on a running system, so this hold counts as alive without a process being
    // started for it.
    older.pid = 1;
    ASSERT_FALSE(Holds::write(older, holds()));
    ASSERT_EQ(owlstay({"on", "--id", "newer", "--name", "newer", "--no-pid", "2h"}).status, 0);

    const auto json = owlstay({"list", "--json"});
    ASSERT_EQ(json.status, 0);
    const auto parsed = nlohmann::json::parse(json.out);
    ASSERT_EQ(parsed.size(), 2u);
    const auto all = Holds::readAll(holds());
    // The JSON must list the holds in the order in which the app's reader returns them, here the
    // older one first, and each must convert back to the same hold.
    EXPECT_EQ(holdFromJson(parsed[0]), all[0]);
    EXPECT_EQ(holdFromJson(parsed[1]), all[1]);

    const auto text = owlstay({"list"});
    ASSERT_EQ(text.status, 0);
    EXPECT_TRUE(text.out.starts_with("NAME")) << text.out;
    ASSERT_NE(text.out.find("newer"), std::string::npos) << text.out;
    // The escape character is shown as a question mark, and the position in the text confirms the
    // order for the table too.
    EXPECT_LT(text.out.find("build ?[2J"), text.out.find("newer")) << text.out;
    EXPECT_NE(text.out.find("while process 1 runs"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(" left)"), std::string::npos) << text.out;
}

TEST_F(Owlstay, StatusReadsTheAppsDocument) {
    const auto none = owlstay({"status"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("is Owlstay running?"), std::string::npos);

    // 125 minutes are 2h 5m. The same figure is used for the battery forecast below, so both parts
    // of the line show the same text.
    StatusFacts facts = awakeFor(125 * 60);
    facts.forecast = Forecast{80, true, false, 125, {}, {}};
    Hold hold;
    hold.id = "a";
    hold.name = "agent \"one\"";
    hold.since = facts.now;
    facts.holds = {hold};
    ASSERT_FALSE(Status::write(Status::document(facts), support(), support() + "/status.json"));

    const auto line = owlstay({"status"});
    ASSERT_EQ(line.status, 0) << line.err;
    EXPECT_TRUE(line.out.starts_with("Awake until ")) << line.out;
    EXPECT_NE(
        line.out.find("(2h 5m left), via cli; held by agent \"one\"; on battery, 80%, about 2h 5m left\n"),
        std::string::npos)
        << line.out;
    EXPECT_EQ(line.out.find("may not be running"), std::string::npos);

    // The JSON form is the file's text with a line feed added and nothing reformatted, so scripts
    // see exactly what the app wrote.
    EXPECT_EQ(owlstay({"status", "--json"}).out, readFile(support() + "/status.json") + "\n");

    // Moves the document ten minutes into the past. Its age is judged by the time stored in it,
    // not by the file's own, which is new.
    facts.now -= 600;
    facts.awake = false;
    facts.reason = "All sessions done (10:00)";
    facts.holds.clear();
    facts.forecast = Forecast{100, false, false, {}, {}, {}};
    ASSERT_FALSE(Status::write(Status::document(facts), support(), support() + "/status.json"));
    EXPECT_EQ(owlstay({"status"}).out, "Sleeping normally; on power, 100%; last: All sessions done (10:00) "
                                       "(as of 10m ago: Owlstay may not be running)\n");

    // An app that has said goodbye is reported as not running, without the remark on the
    // document's age, although this one is ten minutes old as well.
    facts.appRunning = false;
    ASSERT_FALSE(Status::write(Status::document(facts), support(), support() + "/status.json"));
    EXPECT_EQ(
        owlstay({"status"}).out,
        "Sleeping normally; on power, 100%; last: All sessions done (10:00) (Owlstay is not running)\n");
}

TEST_F(Owlstay, FindsTheSupportFolderAsTheAppDoes) {
    // Outside test mode the override is ignored and the XDG data folder is used.
    const std::string data = root / "data";
    // This hold is placed in the XDG data folder, and the override named in the environment points
    // elsewhere, so finding it proves which of the two was used.
    Hold hold;
    hold.id = "x";
    hold.name = "x";
    hold.since = 5;
    ASSERT_FALSE(Holds::write(hold, data + "/Owlstay/holds"));
    // A map of its own in place of env(), because the point is to leave test mode: "true" is not
    // the value that turns it on. The run only lists, so no helper is involved.
    const std::map<std::string, std::optional<std::string>> outside = {
        {"OWL_DRY_SLEEP", "true"}, {"OWL_SUPPORT_DIR", support()}, {"XDG_DATA_HOME", data}};
    const auto run = test::runToEnd(OWL_COMMAND, {"list", "--json"}, outside, root / "scratch");
    EXPECT_EQ(run.out, R"([{"id":"x","name":"x","since":5}])"
                       "\n");
}

TEST_F(Owlstay, FindsTheHelpersOfOwlstayApp) {
    // The installed command lives outside the bundle; it finds the helpers of the bundle it ships in,
    // of the bundle beside its bin folder (the package's, or setup's link), or of the applications
    // folder; never those of whatever a lock file or a running process names.
    const auto makeBundle = [&](const std::string& bundle) {
        // A bundle is recognised by its folders alone here; no program has to be in them.
        fs::create_directories(bundle + "/Contents/Helpers");
        fs::create_directories(bundle + "/Contents/Resources");
        return bundle;
    };
    const std::string own = makeBundle(root / "own/Owlstay.app");
    EXPECT_EQ(command::commandBundle(own + "/Contents/Resources/owlstay"), own);
    fs::create_directories(root / "bin");
    // The bin folder exists but nothing lies beside it yet. The empty result is the answer for no
    // bundle, not an error.
    EXPECT_EQ(command::commandBundle(root / "bin/owlstay"), "") << "no bundle anywhere";

    // From bin/owlstay the bundle is looked for in lib/owlstay next to bin, the layout of a
    // package's prefix.
    const std::string packaged = makeBundle(root / "lib/owlstay/Owlstay.app");
    EXPECT_EQ(command::commandBundle(root / "bin/owlstay"), packaged);
    fs::remove_all(root / "lib");
    fs::create_directories(root / "lib/owlstay");
    fs::create_directory_symlink(own, root / "lib/owlstay/Owlstay.app");
    // The path through the link is returned as it is, not the place the link leads to.
    EXPECT_EQ(command::commandBundle(root / "bin/owlstay"), root / "lib/owlstay/Owlstay.app");
    fs::remove_all(root / "lib");

    // A bundle without helpers is no bundle of ours, and a test's applications folder counts only in
    // test mode.
    fs::create_directories(root / "plain/Contents/Resources");
    EXPECT_EQ(command::commandBundle(root / "plain/Contents/Resources/owlstay"), "");
    const std::string apps = makeBundle(root / "apps/Owlstay.app");
    ::setenv("OWL_APPLICATIONS", (root / "apps").c_str(), 1);
    // commandBundle is called in this process and not in a child with env(), so whether the
    // applications folder counts depends on the environment the tests themselves were started in.
    if (testMode()) {
        EXPECT_EQ(command::commandBundle(root / "bin/owlstay"), apps);
    }
    ::unsetenv("OWL_APPLICATIONS");
}

// In each layout the app runs from, the command a user types there runs the very helpers the app
// runs: its own bundle's, the bundle beside the package's bin, setup's link to the moved app.
TEST_F(Owlstay, TheAppAndTheCommandPickTheSameHelpersInEveryLayout) {
    // Here the helper, the command and the app exist as empty files, unlike in the test above.
    // They are not run; what is compared is the paths the two sides would use.
    const auto makeBundle = [&](const std::string& bundle) {
        for (const char* folder : {"/Contents/Helpers", "/Contents/Resources", "/Contents/MacOS"}) {
            fs::create_directories(bundle + folder);
        }
        for (const char* file :
             {"/Contents/Helpers/pmset", "/Contents/Resources/owlstay", "/Contents/MacOS/Owlstay"}) {
            writeFile(bundle + file, "");
        }
        return bundle;
    };
    struct Layout {
        const char* what;
        std::string app;     // the bundle the app runs from
        std::string command; // the command the user types
    };
    fs::create_directories(root / "home/.local/lib/owlstay");
    fs::create_directories(root / "home/.local/bin");
    // Made before the bundle it leads to; the link dangles until the third layout creates the
    // folders behind it.
    fs::create_directory_symlink(root / "home/Applications/Owlstay.app",
                                 root / "home/.local/lib/owlstay/Owlstay.app");
    fs::create_directories(root / "prefix/bin");
    const Layout layouts[] = {
        {"from the bundle", makeBundle(root / "built/Owlstay.app"),
         root / "built/Owlstay.app/Contents/Resources/owlstay"},
        {"a package's prefix", makeBundle(root / "prefix/lib/owlstay/Owlstay.app"),
         root / "prefix/bin/owlstay"},
        {"moved by setup, its command copied", makeBundle(root / "home/Applications/Owlstay.app"),
         root / "home/.local/bin/owlstay"},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        // The app finds its bundle from the path of its own program and the command from the path
        // the user typed. From there on both use hostTools, so the tables differ exactly when the
        // two lookups do.
        const ToolTable app = hostTools(bundlePathFor(layout.app + "/Contents/MacOS/Owlstay"));
        const ToolTable command = hostTools(command::commandBundle(layout.command));
        ASSERT_EQ(app.paths.size(), command.paths.size());
        for (const auto& [name, path] : app.paths) {
            // Links are resolved before comparing, because in the layout made by setup the command
            // gets there by the link and the app does not. The weak form also accepts paths that
            // do not exist, such as helpers that were not created here.
            EXPECT_EQ(fs::weakly_canonical(command.path(name)), fs::weakly_canonical(path)) << name;
        }
        // Fixes one path outright, so the test cannot pass with two tables that agree on the wrong
        // place.
        EXPECT_EQ(fs::weakly_canonical(command.path("pmset-read")),
                  fs::weakly_canonical(layout.app + "/Contents/Helpers/pmset"));
    }
}

TEST_F(Owlstay, DurationsInSecondsUnitsAndFractions) {
    // The parts of a duration add up: 2d3h4m5s is 172800 + 10800 + 240 + 5 = 183845 seconds.
    // Fractions of the result are dropped, so 1.5 and 1.0000009s both give 1, and the space in "1h
    // 30m" is allowed within a single argument.
    const std::pair<std::string, double> durations[] = {
        {"3600", 3600},          {"90s", 90},      {"45m", 2700},          {"1.5h", 5400}, {"0.5d", 43200},
        {"1h30m", 5400},         {"1h 30m", 5400}, {"2d3h4m5s", 183845},   {".25h", 900},  {"1.0000009s", 1},
        {"365d", 365 * 86400.0}, {"1.5", 1},       {"31536000", 31536000}, // the longest, in plain seconds
    };
    for (const auto& [given, seconds] : durations) {
        Holds::removeAll(holds());
        const auto run = owlstay({"on", "--no-pid", given});
        ASSERT_EQ(run.status, 0) << given << run.err;
        const Hold hold = onlyHold();
        ASSERT_TRUE(hold.until) << given;
        // Compared exactly. Start and end are both whole seconds, so no tolerance is needed.
        EXPECT_EQ(*hold.until - hold.since, seconds) << given;
    }
    // run still tells a duration from the command that follows it.
    const auto run = owlstay({"run", "90s", "/bin/sh", "-c", "exit 4"});
    EXPECT_EQ(run.status, 4) << run.err;
}

TEST_F(Owlstay, DisplayAndWhyTravelWithTheHold) {
    const auto on = owlstay({"on", "--no-pid", "--id", "agent", "--name", "codex", "--display", "--why",
                             "refactoring the parser", "2h"});
    ASSERT_EQ(on.status, 0) << on.err;
    EXPECT_TRUE(on.out.starts_with("Keeping awake with the screen on until ")) << on.out;
    EXPECT_TRUE(on.out.ends_with(": codex \xe2\x80\x94 refactoring the parser\n")) << on.out;
    Hold hold = onlyHold();
    EXPECT_TRUE(hold.display);
    EXPECT_EQ(hold.why, "refactoring the parser");

    const auto list = owlstay({"list"});
    // The two spaces after the reason belong to the gap before the next column, so the reason must
    // end the NAME column and not run on.
    EXPECT_NE(list.out.find("codex \xe2\x80\x94 refactoring the parser  "), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(" left), screen on\n"), std::string::npos) << list.out;

    StatusFacts facts;
    facts.now = wallNow();
    facts.awake = true;
    facts.holds = {hold};
    auto document = Status::document(facts);
    // These two fields are added to the finished document by hand. Of the two blockers the one
    // with mode "block" is mentioned; the other merely delays sleep and must not appear as keeping
    // the machine awake.
    document["keep_screen_on"] = true;
    document["blockers"] = nlohmann::json::parse(
        R"([{"who":"GNOME Shell","why":"user session inhibited","what":"idle","mode":"block","pid":7,"uid":0},
            {"who":"NetworkManager","why":"sleep hooks","what":"sleep","mode":"delay","pid":8,"uid":0}])");
    ASSERT_FALSE(Status::write(document, support(), support() + "/status.json"));
    const auto status = owlstay({"status"});
    EXPECT_NE(
        status.out.find("; held by codex \xe2\x80\x94 refactoring the parser; screen kept on; also kept "
                        "awake by GNOME Shell (idle)\n"),
        std::string::npos)
        << status.out;

    // Released, the hold keeps both; any reason is written as the app would write it.
    ASSERT_EQ(owlstay({"off", "--id", "agent"}).status, 0);
    hold = onlyHold();
    EXPECT_TRUE(hold.released);
    EXPECT_TRUE(hold.display);
    EXPECT_EQ(hold.why, "refactoring the parser");
    // A reason follows the rules for names: control characters are kept in the file and invalid
    // bytes become U+FFFD. The difference is the empty text, which stores no reason at all instead
    // of falling back to something else.
    for (const auto& [given, stored] : std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"quote \" back\\slash\ttab\x01", "quote \" back\\slash\ttab\x01"},
             {"broken \xff bytes", "broken \xef\xbf\xbd bytes"},
             {"", std::nullopt}}) {
        Holds::removeAll(holds());
        const auto run = owlstay({"on", "--no-pid", "--why=" + given});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(onlyHold().why, stored);
        EXPECT_FALSE(onlyHold().display);
        EXPECT_EQ(run.out.find('\x01'), std::string::npos);
    }
    Holds::removeAll(holds());
    // The options must also work for run, where they stand before the "--" and must not be taken
    // for part of the command.
    const auto ran = owlstay({"run", "--display", "--why", "nightly build", "--", "true"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(onlyHold().display);
    EXPECT_EQ(onlyHold().why, "nightly build");
}

// What the app's status says may end a hold before its end, said when the hold is made.
TEST_F(Owlstay, OnSaysWhenTheTimerOrTheBatteryGuardEndsItSooner) {
    extraEnv["TZ"] = "UTC";
    const double now = wallNow();
    // 65 minutes and half a minute to spare, so that the shown "in 1h 5m" does not drop to 1h 4m
    // while the cases run one after another.
    const double timerEnd = now + 65 * 60 + 30;
    // Writes a status as the app would, with the time it claims to be from as the last argument.
    // That lets a case make it current or old at will.
    auto writeStatus = [&](std::optional<double> timer, bool guard, bool onBattery, double at) {
        StatusFacts facts;
        facts.now = at;
        facts.awake = true;
        facts.batteryGuard = guard;
        facts.forecast = Forecast{64, onBattery, false, {}, {}, {}};
        auto document = Status::document(facts);
        // The field is left out when there is no timer, which is also how a status looks that does
        // not know of it.
        if (timer) {
            document["timer_until"] = static_cast<std::int64_t>(*timer);
        }
        ASSERT_FALSE(Status::write(document, support(), support() + "/status.json"));
    };
    char clock[8];
    const std::time_t end = static_cast<std::time_t>(timerEnd);
    std::strftime(clock, sizeof clock, "%H:%M", std::gmtime(&end));
    const std::string timerLine = std::string("But Owlstay's own timer ends keeping awake at ") + clock +
                                  " (in 1h 5m), whatever the holds.\n";
    const std::string batteryLine = "The battery guard may end it sooner: the machine is on battery (64%) "
                                    "and Owlstay lets it sleep at 20%.\n";

    // What decides is which end comes first. Against a timer in 65 minutes, a hold of 4 hours or
    // without end is announced as "Held", with the timer's line after it, while 30 minutes end
    // before it and get the ordinary text. The battery line needs both the guard and running on
    // battery.
    struct Case {
        std::optional<double> timer;
        bool guard, onBattery;
        std::vector<std::string> arguments;
        std::string first, rest;
    } cases[] = {
        {timerEnd, false, false, {"4h"}, "Held until ", timerLine},
        {timerEnd, false, false, {}, "Held until released", timerLine},
        {timerEnd, false, false, {"--display", "4h"}, "Held with the screen on until ", timerLine},
        {timerEnd, false, false, {"30m"}, "Keeping awake until ", ""},
        {std::nullopt, false, false, {"4h"}, "Keeping awake until ", ""}, // an older status
        {now - 60, false, false, {"4h"}, "Keeping awake until ", ""},     // a timer that has ended
        {std::nullopt, true, true, {"30m"}, "Keeping awake until ", batteryLine},
        {timerEnd, true, true, {"4h"}, "Held until ", timerLine + batteryLine},
        {std::nullopt, true, false, {"4h"}, "Keeping awake until ", ""},
        {std::nullopt, false, true, {"4h"}, "Keeping awake until ", ""},
    };
    for (const auto& c : cases) {
        // Written again for each case with the present time, as an old status would change the
        // answer.
        writeStatus(c.timer, c.guard, c.onBattery, wallNow());
        std::vector<std::string> arguments{"on", "--no-pid", "--name", "job"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto run = owlstay(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out.starts_with(c.first)) << run.out;
        const auto firstEnd = run.out.find(": job\n");
        ASSERT_NE(firstEnd, std::string::npos) << run.out;
        // The six characters skipped are those of ": job" and its line feed. What follows must be
        // the remarks exactly, so an unexpected extra line fails as well.
        EXPECT_EQ(run.out.substr(firstEnd + 6), c.rest) << run.out;
        EXPECT_EQ(run.err, "");
    }
    // The app rewrites an unchanged status once a minute: a minute and a poll old is current.
    writeStatus(timerEnd, true, true, wallNow() - 65);
    EXPECT_EQ(owlstay({"on", "--no-pid", "--name", "job", "4h"}).err.find("hasn't updated"),
              std::string::npos);
    // A status that is stale says nothing of the timer, only that the app may not be running.
    writeStatus(timerEnd, true, true, wallNow() - 600);
    // The timer and the battery remark are both in this status and neither may be printed, since
    // ten minutes without an update say that it no longer describes the present. The doubt goes to
    // the error output, and on still succeeds in keeping awake.
    const auto stale = owlstay({"on", "--no-pid", "--name", "job", "4h"});
    EXPECT_TRUE(stale.out.starts_with("Keeping awake until ")) << stale.out;
    EXPECT_TRUE(stale.out.ends_with(": job\n")) << stale.out;
    EXPECT_NE(stale.err.find("hasn't updated its status for 10m"), std::string::npos) << stale.err;
}

// Rows as systemd-inhibit 252 prints them for logind (captured from a real one, then two more
// that are harder to read: a process name with a space and an inhibitor without a reason).
constexpr const char* inhibitorRows =
    "GNOME Shell   0    root  26438 systemd-inhibit idle                    user session inhibited           "
    "         block\n"
    "Owlstay       0    root  26442 systemd-inhibit idle                    Keeping the screen on            "
    "         block\n"
    "Owlstay       0    root  26439 systemd-inhibit sleep:handle-lid-switch Keeping the Mac awake with the "
    "lid closed block\n"
    "UPower        0    root  26441 systemd-inhibit shutdown                                                 "
    "         delay\n"
    "make -j 4 all 0    root  26440 systemd-inhibit sleep                   Backup 2 of 3 \xe2\x80\x94 "
    "\xc3\xbcn\xc3\xaf"
    "code     "
    "              delay\n"
    "firefox-esr   1000 alice 4242  Web Content     idle                    video \"playing\"                "
    "           block\n"
    "sleep 100     0    root  777   sleep           sleep                                                    "
    "         block\n"
    "Owlstay       1001 bob   4243  owlstay-holder  sleep:handle-lid-switch Keeping the computer awake       "
    "  "
    "         block\n";

// The rows with the pids of Owlstay's two inhibitors replaced by those of recorded holders.
std::string rowsWithHolders(pid_t screen, pid_t lid) {
    // The first pid stands in the row that keeps the screen on and the second in the row for the
    // lid. A pid with more or fewer than five digits shifts the rest of its row, so these rows
    // also try a reader that counts on fixed columns. The third Owlstay row, another user's, is
    // left alone.
    std::string rows = inhibitorRows;
    rows.replace(rows.find("26442"), 5, std::to_string(screen));
    rows.replace(rows.find("26439"), 5, std::to_string(lid));
    return rows;
}

// A line with each run of spaces as one, for rows whose column widths follow the pids.
std::string squeezed(const std::string& line) {
    std::string out;
    for (char c : line) {
        // A space is taken when the text is still empty or the last character kept was something
        // else, so the first of each run stays.
        if (c != ' ' || out.empty() || out.back() != ' ') {
            out += c;
        }
    }
    return out;
}

TEST_F(Owlstay, ListAllShowsEveryProgramKeepingTheMachineAwake) {
    tool("systemd-inhibit", fakeSystemdInhibit);
    // Owlstay's own are the holders its records name, while they run: the user's and root's.
    fs::copy_file("/bin/sleep", root / "tools/owlstay-holder");
    // Copies of sleep under the holder's name, so that the records below can name processes that
    // really run.
    test::ChildProcess screen(root / "tools/owlstay-holder", {"60"}, {});
    test::ChildProcess lid(root / "tools/owlstay-holder", {"60"}, {});
    for (const auto& [folder, holder] :
         {std::pair{root / "host/run/user/owlstay", &screen}, std::pair{root / "host/run/owlstay", &lid}}) {
        std::string stat;
        // Right after the start the child may still carry the name it had before it became the new
        // program. Waiting for the holder's name makes sure that the record describes the process
        // as the command will find it.
        ASSERT_TRUE(test::eventually([&] {
            stat = readFile("/proc/" + std::to_string(holder->pid()) + "/stat");
            return stat.find("owlstay-holder") != std::string::npos;
        }));
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string start;
        // Stops at field 22, the start time, having begun at field 3 behind the program's name.
        // The last field read stays in start and goes into the record.
        for (int i = 3; i <= 22 && fields >> start; ++i) {
        }
        fs::create_directories(folder);
        // The screen's holder is recorded in the user's folder and the lid's in root's, so both
        // places must be consulted for the two rows to be marked as Owlstay's own.
        writeFile(folder + "/holder", "pid=" + std::to_string(holder->pid()) + "\nstart=" + start + "\n");
    }
    const int screenPid = screen.pid();
    const int lidPid = lid.pid();
    writeFile(root / "inhibitors", rowsWithHolders(screenPid, lidPid));
    ASSERT_EQ(owlstay({"on", "--no-pid", "--id", "agent", "--name", "codex", "--why", "tests"}).status, 0);
    // Forgets the calls made by on, so that the log shows the one query that the listing makes.
    fs::remove(root / "calls");

    const auto json = owlstay({"list", "--all", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(calls(), "systemd-inhibit --list --no-pager --no-legend\n");
    const auto parsed = nlohmann::json::parse(json.out);
    ASSERT_EQ(parsed["holds"].size(), 1u);
    EXPECT_EQ(holdFromJson(parsed["holds"][0]), onlyHold());
    // Builds a full JSON row, so that an added or missing field in the output shows up as a
    // difference too.
    auto row = [](const char* who, int uid, const char* user, int pid, const char* comm, const char* what,
                  const char* why, const char* mode, bool own) {
        return nlohmann::json{{"who", who},   {"uid", uid}, {"user", user}, {"pid", pid}, {"comm", comm},
                              {"what", what}, {"why", why}, {"mode", mode}, {"own", own}};
    };
    // Owlstay's own first; an inhibitor of shutdown alone keeps nothing awake and is left out, and
    // another user's look-alike is no holder of this user's.
    const nlohmann::json expected = {
        row("Owlstay", 0, "root", screenPid, "systemd-inhibit", "idle", "Keeping the screen on", "block",
            true),
        row("Owlstay", 0, "root", lidPid, "systemd-inhibit", "sleep:handle-lid-switch",
            "Keeping the Mac awake with the lid closed", "block", true),
        row("GNOME Shell", 0, "root", 26438, "systemd-inhibit", "idle", "user session inhibited", "block",
            false),
        row("make -j 4 all", 0, "root", 26440, "systemd-inhibit", "sleep",
            "Backup 2 of 3 \xe2\x80\x94 \xc3\xbcn\xc3\xaf"
            "code",
            "delay", false),
        row("firefox-esr", 1000, "alice", 4242, "Web Content", "idle", "video \"playing\"", "block", false),
        row("sleep 100", 0, "root", 777, "sleep", "sleep", "", "block", false),
        row("Owlstay", 1001, "bob", 4243, "owlstay-holder", "sleep:handle-lid-switch",
            "Keeping the computer awake", "block", false),
    };
    // The order is part of the comparison: own holders first, then the others as logind listed
    // them. Being own follows from the recorded pid and not from the name, so the other user's
    // Owlstay row has own set to false.
    EXPECT_EQ(parsed["inhibitors"], expected) << parsed["inhibitors"].dump(1);

    const auto text = owlstay({"list", "--all"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    const auto lines = [&] {
        std::vector<std::string> all;
        std::istringstream in(text.out);
        for (std::string line; std::getline(in, line);) {
            all.push_back(line);
        }
        return all;
    }();
    // One heading, one line of column titles, seven inhibitors, a blank line, the second heading,
    // its titles and one hold make 13.
    ASSERT_GE(lines.size(), 13u) << text.out;
    EXPECT_EQ(lines[0], "Inhibitors (from logind):");
    EXPECT_TRUE(lines[1].starts_with("WHO            WHAT                     MODE   PID")) << lines[1];
    // Compared without regard to the width of the gaps where the pids, which differ from run to
    // run, could change them.
    EXPECT_EQ(squeezed(lines[2]),
              "Owlstay (own) idle block " + std::to_string(screenPid) + " root Keeping the screen on");
    EXPECT_TRUE(
        lines[3].starts_with("Owlstay (own)  sleep:handle-lid-switch  block  " + std::to_string(lidPid)))
        << lines[3];
    EXPECT_TRUE(lines[4].starts_with("GNOME Shell    idle ")) << lines[4];
    EXPECT_EQ(squeezed(lines[5]), "make -j 4 all sleep delay 26440 root Backup 2 of 3 "
                                  "\xe2\x80\x94 \xc3\xbcn\xc3\xaf"
                                  "code");
    EXPECT_TRUE(lines[5].starts_with("make -j 4 all  sleep                    delay  26440 ")) << lines[5];
    EXPECT_EQ(text.out.find("UPower"), std::string::npos);
    EXPECT_TRUE(lines[6].starts_with("firefox-esr    idle                     block  4242 ")) << lines[6];
    EXPECT_EQ(squeezed(lines[8]),
              "Owlstay sleep:handle-lid-switch block 4243 bob Keeping the computer awake");
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines[10], "Owlstay's holds:");
    EXPECT_NE(text.out.find("\ncodex \xe2\x80\x94 tests  -    "), std::string::npos) << text.out;

    // Without logind: one line says so, and Owlstay's holds still come, with exit status 0.
    fs::remove(root / "inhibitors");
    const auto alone = owlstay({"list", "--all"});
    EXPECT_EQ(alone.status, 0);
    EXPECT_EQ(alone.err,
              "owlstay: no list of other programs' inhibitors (Failed to connect to bus: No such file "
              "or directory); only Owlstay's holds follow\n");
    EXPECT_TRUE(alone.out.starts_with("Owlstay's holds:\nNAME")) << alone.out;
    const auto aloneJson = owlstay({"list", "--all", "--json"});
    EXPECT_EQ(aloneJson.status, 0);
    // null says that the list could not be had, while the empty array checked below says that
    // there is nothing on it. Scripts can tell the two apart by that alone.
    EXPECT_TRUE(nlohmann::json::parse(aloneJson.out)["inhibitors"].is_null()) << aloneJson.out;

    writeFile(root / "inhibitors", "");
    // 33 is the length of the expected text, its two line feeds included.
    EXPECT_EQ(owlstay({"list", "--all"}).out.substr(0, 33), "Inhibitors (from logind): none.\n\n");
    EXPECT_EQ(nlohmann::json::parse(owlstay({"list", "--all", "--json"}).out)["inhibitors"],
              nlohmann::json::array());
}

// The machine's own systemd-inhibit: a list where logind runs, the note where none does.
TEST_F(Owlstay, ListAllWithTheRealTool) {
    if (!fs::exists("/usr/bin/systemd-inhibit") && !fs::exists("/bin/systemd-inhibit")) {
        GTEST_SKIP() << "no systemd-inhibit here";
    }
    const auto run = owlstay({"list", "--all", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto parsed = nlohmann::json::parse(run.out);
    EXPECT_EQ(parsed["holds"], nlohmann::json::array());
    if (parsed["inhibitors"].is_null()) {
        EXPECT_TRUE(run.err.starts_with("owlstay: no list of other programs' inhibitors (")) << run.err;
    } else {
        EXPECT_TRUE(parsed["inhibitors"].is_array());
        EXPECT_EQ(run.err, "");
    }
}

// One whole line of the events file, line feed included. The reason and the holds are put in as
// they are, without escaping, so callers have to pass text that is already valid JSON.
std::string eventLine(double at, const std::string& reason, const std::string& holdsJson) {
    return R"({"at":)" + std::to_string(static_cast<long long>(at)) + R"(,"kind":"ending","reason":")" +
           reason + R"(","holds":)" + holdsJson + "}\n";
}

TEST_F(Owlstay, EventsShowsWhatEndedKeepingAwakeOldestFirst) {
    extraEnv["TZ"] = "UTC";
    EXPECT_EQ(owlstay({"events"}).out, "No events.\n");
    EXPECT_EQ(owlstay({"events", "--json"}).out, "");

    // Counting from midnight makes the printed times of day constants. The times are not compared
    // with the present, so an event later today is fine.
    const double today = std::floor(wallNow() / 86400) * 86400; // midnight UTC
    // 3600 + 62 seconds past yesterday's midnight is 01:01:02. The second hold's name contains an
    // escape character, which the printed line must show as a question mark.
    const std::string older =
        eventLine(today - 86400 + 3600 + 62, "battery",
                  R"([{"id":"a","name":"codex on pts/3"},{"id":"b","name":"x\u001b[2J"}])");
    const std::string newer = eventLine(today + 54000, "timer", "[]");
    // One minute after 15:00:00, and its hold has no name, so the id takes its place in the text.
    const std::string future = R"({"at":)" + std::to_string(static_cast<long long>(today + 54060)) +
                               R"(,"kind":"ending","reason":"sessions","holds":[{"id":"only-id"}]})"
                               "\n";
    fs::create_directories(support());
    writeFile(support() + "/events.jsonl.1", older);
    // Around the two good lines stand text that is no JSON, JSON that is no object, and a last
    // line cut off in the middle, as when the app is still writing. All three must be passed over
    // without a word.
    writeFile(support() + "/events.jsonl", newer + "not json\n[1]\n" + future + R"({"at":1,"kind":"end)");

    const auto text = owlstay({"events"});
    ASSERT_EQ(text.status, 0) << text.err;
    char yesterday[16];
    const std::time_t y = static_cast<std::time_t>(today - 86400);
    std::strftime(yesterday, sizeof yesterday, "%Y-%m-%d", std::gmtime(&y));
    // The rotated file comes first, then the current one. An event of another day is shown with
    // its date, one of today with the time alone.
    EXPECT_EQ(text.out, std::string(yesterday) +
                            " 01:01:02  ending (battery low), holds: codex on pts/3, x?[2J\n"
                            "15:00:00  ending (timer ended)\n"
                            "15:01:00  ending (all sessions done), holds: only-id\n");
    // The JSON form passes the good lines on byte for byte and drops the same three that the text
    // form drops.
    EXPECT_EQ(owlstay({"events", "--json"}).out, older + newer + future);
}

// The process ids of pid's children that still run.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string stat = readFile(entry.path() / "stat");
        const auto close = stat.rfind(')');
        // A process may end between the listing and this read, which leaves nothing to parse; it
        // is passed over.
        if (close == std::string::npos || close + 4 >= stat.size()) {
            continue;
        }
        std::istringstream fields(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        // A zombie has ended and merely awaits its parent, so it does not count as running.
        if (parent == pid && state != 'Z') {
            children.push_back(std::stoi(name));
        }
    }
    return children;
}

// For commands that do not return by themselves. Tests start one, wait until waiting() or a
// printed line shows that it is ready, and then append events or send a signal. The output files
// have fixed names, so one background command at a time can be followed.
class OwlstayWaiting : public Owlstay {
protected:
    // The command in the background, its output in files; it runs as the script's own process.
    // With inGroup, it leads a process group of its own, as a terminal's foreground job does.
    // A wrapper (strace, say) runs it when given.
    std::unique_ptr<test::ChildProcess> start(const std::vector<std::string>& arguments, bool inGroup = false,
                                              const std::vector<std::string>& wrapper = {}) {
        // Removed before the start: the note of an earlier run in the error file would make
        // waiting() true before the new command is ready.
        fs::remove(out());
        fs::remove(err());
        // The shell takes the two file names off its arguments, opens them and replaces itself
        // with the rest of the line. The pid of the returned process is therefore the command's
        // own, or the wrapper's when one is given, and signals sent to it need no detour.
        std::vector<std::string> line{"-c", R"(out=$1; err=$2; shift 2; exec "$@" >"$out" 2>"$err")", "sh",
                                      out(), err()};
        line.insert(line.end(), wrapper.begin(), wrapper.end());
        line.push_back(OWL_COMMAND);
        line.insert(line.end(), arguments.begin(), arguments.end());
        // Python moves into a new process group and then becomes the shell. Its sys.argv begins
        // with "-c", which serves as the shell's name, and the next "-c" is the shell's option. No
        // step forks, so the pid stays the same and is also the group's number.
        if (inGroup) {
            // (setsid would fork where the test runner made this process a group leader.)
            line.insert(line.begin(),
                        {"-c", "import os, sys; os.setpgid(0, 0); os.execv('/bin/sh', sys.argv)"});
            return std::make_unique<test::ChildProcess>("/usr/bin/python3", line, env());
        }
        return std::make_unique<test::ChildProcess>("/bin/sh", line, env());
    }
    std::string out() const { return root / "bg.out"; }
    std::string err() const { return root / "bg.err"; }
    std::string events() const { return support() + "/events.jsonl"; }
    // Opens the file anew for each piece of text, so after a rotation the text goes to a new file
    // under the old name and not to the renamed one.
    void append(const std::string& text) { std::ofstream(events(), std::ios::app) << text << std::flush; }
    // Waiting has begun once the command has said so (no status file here, so there is a note).
    bool waiting() const { return readFile(err()).find("waiting anyway") != std::string::npos; }
};

TEST_F(OwlstayWaiting, WaitSleepReturnsOnTheNextEndingAndOnlyThen) {
    extraEnv["TZ"] = "UTC";
    fs::create_directories(support());
    const double now = wallNow();
    // The file ends in the middle of a line. The rest comes after the wait has begun, and the
    // completed event must not count, since it was under way before.
    writeFile(events(), eventLine(now - 60, "battery", "[]") + R"({"at":1,"kind":"ending")");

    auto waiter = start({"wait-sleep"});
    // Appending sooner could put the new event before the point from which the command looks for
    // endings, and it would then wait without end.
    ASSERT_TRUE(test::eventually([&] { return waiting(); })) << readFile(err());
    // The end of a line that was there before, another kind of event, and a line cut in two.
    append(R"(,"reason":"heat","holds":[]})"
           "\n"
           R"({"at":2,"kind":"starting","why":"\"kind\":\"ending\""})"
           "\n");
    const std::string event = eventLine(now, "sessions", R"([{"id":"a","name":"codex"}])");
    append(event.substr(0, 20));
    // Twenty characters of a valid event without its line feed are not an event yet. The command
    // must still be waiting after 600 ms and must then join the two parts to one line.
    EXPECT_FALSE(waiter->wait(600ms)) << readFile(out());
    append(event.substr(20));
    ASSERT_EQ(waiter->wait(10s), 0) << readFile(err());
    char clock[16];
    const std::time_t at = static_cast<std::time_t>(now);
    std::strftime(clock, sizeof clock, "%H:%M:%S", std::gmtime(&at));
    EXPECT_EQ(readFile(out()), std::string(clock) + "  ending (all sessions done), holds: codex\n");
    // The exact text shows that none of the lines that had to be ignored led to a message.
    EXPECT_EQ(readFile(err()), "Note: Owlstay has not written its status yet; waiting anyway.\n");

    // Across a rotation, and from a file that does not exist yet, with the raw line for --json.
    auto rotated = start({"wait-sleep", "--json"});
    ASSERT_TRUE(test::eventually([&] { return waiting(); }));
    // Renames the file the command is watching. The next event is written to a new file under the
    // old name, which the command has to notice and read from its start.
    fs::rename(events(), events() + ".1");
    append(event);
    ASSERT_EQ(rotated->wait(10s), 0) << readFile(err());
    EXPECT_EQ(readFile(out()), event);

    // With neither file there, the wait has to begin on a folder that lacks the file and catch its
    // creation.
    fs::remove(events());
    fs::remove(events() + ".1");
    auto fresh = start({"wait-sleep", "--json"});
    ASSERT_TRUE(test::eventually([&] { return waiting(); }));
    append(event);
    ASSERT_EQ(fresh->wait(10s), 0) << readFile(err());
    EXPECT_EQ(readFile(out()), event);
}

// The voluntary context switches of process pid so far: each wake-up of a waiting process is one.
long wakeUps(pid_t pid) {
    std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("voluntary_ctxt_switches:")) {
            return std::stol(line.substr(line.find(':') + 1));
        }
    }
    // No such line was found, for instance because the process has gone. A real count cannot be
    // negative.
    return -1;
}

TEST_F(OwlstayWaiting, WaitingStartsNoChildWakesForNothingAndInterruptedSaysSo) {
    // The statuses follow the shell's custom of 128 plus the signal's number: 2, 15 and 1 give
    // 130, 143 and 129. The command handles the signal and exits by itself, as its last message
    // shows.
    for (const auto& [signal, status] :
         {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        auto waiter = start({"wait-sleep"});
        ASSERT_TRUE(test::eventually([&] { return waiting(); }));
        EXPECT_EQ(childrenOf(waiter->pid()), std::vector<pid_t>{});
        if (signal == SIGINT) {
            // No timer: a second of waiting costs no wake-up (looking every 0.2 s would cost five).
            const long before = wakeUps(waiter->pid());
            std::this_thread::sleep_for(1s);
            // One wake-up is tolerated, for instance one that belongs to settling down after the
            // start.
            EXPECT_LE(wakeUps(waiter->pid()) - before, 1);
        }
        waiter->signal(signal);
        EXPECT_EQ(waiter->wait(10s), status);
        EXPECT_EQ(readFile(out()), "");
        EXPECT_TRUE(
            readFile(err()).ends_with("owlstay: stopped waiting; Owlstay had not ended keeping awake\n"))
            << readFile(err());
    }
}

// Ctrl-C, a hang-up or a kill while the switch is under way: the command finishes what it started (the
// hold and the marker) and only then ends as the signal says. The helper, in a process group of its
// own, is not cut short by the terminal's signal.
TEST_F(OwlstayWaiting, ASignalDuringTheSwitchWaitsForTheHoldAndTheMarker) {
    // A helper that takes a second, then grants (0), refuses (3, the rule's turn) or fails (1).
    const auto slow = [](const std::string& name, int status) {
        return "#!/bin/sh\nprintf '" + name +
               " %s\\n' \"$*\" >>\"$OWL_FAKE_ROOT/calls\"\n"
               ": >\"$OWL_FAKE_ROOT/switching\"\nsleep 1\nprintf '" +
               name + " done\\n' >>\"$OWL_FAKE_ROOT/calls\"\nexit " + std::to_string(status) + "\n";
    };
    const std::string rule = "sudo -n " + root / "tools" + "/pmset -a disablesleep 1\n";
    struct Step {
        const char* what;
        // A refusal at once comes from the default script, which logs nothing. That is why the
        // expected calls for the rule's step begin with sudo.
        int own;   // the session's own switch: -1 refuses at once
        int ruled; // the rule's pmset: -1 is not reached
        std::string calls;
        bool held; // the hold and the marker are written
    };
    const Step steps[] = {
        {"during the session's own switch", 0, -1, "own -a disablesleep 1\nown done\n", true},
        {"during the rule's switch", -1, 0, rule + "pmset -a disablesleep 1\npmset done\n", true},
        {"during a switch that fails", 1, -1, "own -a disablesleep 1\nown done\n", false},
    };
    for (const Step& step : steps) {
        tool("pmset-read", step.own < 0 ? fakeOwnPmsetRefused : slow("own", step.own));
        tool("pmset", step.ruled < 0 ? fakePmset : slow("pmset", step.ruled));
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(step.what) + ", signal " + std::to_string(signal));
            // A signal ignored by whoever started the tests stays ignored in the command, as nohup wants.
            ::signal(signal, SIG_DFL);
            fs::remove_all(holds());
            fs::remove_all(root / "config");
            fs::remove(root / "calls");
            fs::remove(root / "switching");
            // As a terminal's foreground job: the signal goes to the whole process group.
            auto on = start({"on", "--no-pid", "1h"}, true);
            // The signal is sent once the helper runs; earlier it would test the moment before the
            // switch, which is another test's subject.
            ASSERT_TRUE(test::eventually([&] { return fs::exists(root / "switching"); }));
            ::kill(-on->pid(), signal);
            // A negative value stands for death by that signal, unlike the exits with 130 or 143
            // of a waiting command. Whoever started the command can see that it was interrupted,
            // although the hold is in place.
            EXPECT_EQ(on->wait(10s), -signal) << readFile(err());
            EXPECT_EQ(calls(), step.calls) << "the helper is never cut short";
            EXPECT_EQ(holdFiles().size(), step.held ? 1u : 0u) << "no staged file is left either";
            // The marker and the hold go together: both are there after a switch that worked, and
            // neither is after one that failed.
            EXPECT_EQ(pref("EnabledVia"), step.held ? "cli" : "");
        }
    }
}

// Ctrl-C, a hang-up or a kill before the switch, once the hold is staged: on ends as the signal says,
// with nothing switched, no marker and no staged file left in the folder.
TEST_F(OwlstayWaiting, ASignalBeforeTheSwitchLeavesNothingBehind) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitized command writes on its own, and its leak check fails under strace";
#endif
    if (!fs::exists("/usr/bin/strace") ||
        std::system("/usr/bin/strace -o /dev/null /bin/true 2>/dev/null") != 0) {
        GTEST_SKIP() << "strace pauses the command at its step, and it cannot trace here";
    }
    // Its first write is the staged hold; strace holds it there for a second after that write.
    const std::vector<std::string> pauseAfterStaging{"/usr/bin/strace",
                                                     "-o",
                                                     "/dev/null",
                                                     "-e",
                                                     "trace=write",
                                                     "-e",
                                                     "inject=write:delay_exit=1000000:when=1"};
    // A single file that still has the ending of a staged one: written, but not yet renamed to the
    // name under which it would count as a hold.
    const auto staged = [&] {
        const auto names = holdFiles();
        return names.size() == 1 && names[0].ends_with(".tmp");
    };
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        ::signal(signal, SIG_DFL);
        fs::remove_all(holds());
        fs::remove(root / "calls");
        auto on = start({"on", "--no-pid", "1h"}, false, pauseAfterStaging);
        ASSERT_TRUE(test::eventually([&] { return staged(); })) << readFile(err());
        // The process the test started is strace, and the command is its child. The signal must
        // reach the command, so its pid is looked up first.
        const auto command = childrenOf(on->pid());
        ASSERT_EQ(command.size(), 1u);
        ::kill(command[0], signal);
        // strace ends by the same signal as the program it traced, so the command's manner of
        // death can be read from strace's.
        EXPECT_EQ(on->wait(20s), -signal) << readFile(err());
        EXPECT_EQ(calls(), "");
        EXPECT_EQ(holdFiles(), std::vector<std::string>{});
        EXPECT_EQ(pref("EnabledVia"), "");
    }
}

// With a command, the wait is registered at once for the app to honour, the command runs once the
// ending comes, and the registration goes however the wait ends.
TEST_F(OwlstayWaiting, WaitSleepWithACommandRegistersItRunsItAndLetsGo) {
    extraEnv["TZ"] = "UTC";
    fs::create_directories(support());
    const std::string registrations = support() + "/checkpoints";
    auto waiter = start({"wait-sleep", "--", "/bin/sh", "-c", "echo checkpoint saved; exit 3"});
    ASSERT_TRUE(test::eventually([&] { return waiting(); })) << readFile(err());
    // The registration is named after the pid of the waiting command, which the test knows because
    // start() keeps one process throughout.
    const std::string mine = registrations + "/" + std::to_string(waiter->pid()) + ".json";
    ASSERT_TRUE(fs::exists(mine));
    // The app is told the program's short name and not its arguments, as with the holds that run
    // makes.
    EXPECT_EQ(nlohmann::json::parse(readFile(mine))["name"], "sh");
    const std::string event = eventLine(wallNow(), "timer", "[]");
    append(event);
    // The ending is printed first and then the command runs, whose status becomes that of
    // wait-sleep.
    ASSERT_EQ(waiter->wait(10s), 3) << readFile(err());
    EXPECT_TRUE(readFile(out()).ends_with("  ending (timer ended)\ncheckpoint saved\n")) << readFile(out());
    EXPECT_FALSE(fs::exists(mine));

    auto interrupted = start({"wait-sleep", "--", "true"});
    ASSERT_TRUE(test::eventually([&] { return waiting(); }));
    ASSERT_TRUE(fs::exists(registrations + "/" + std::to_string(interrupted->pid()) + ".json"));
    interrupted->signal(SIGTERM);
    // Interrupted before an ending, so the command given is not run, but the registration must go
    // all the same. The folder itself stays behind, empty.
    EXPECT_EQ(interrupted->wait(10s), 143);
    EXPECT_TRUE(fs::is_empty(registrations));

    const auto bare = owlstay({"wait-sleep", "--"});
    // A "--" with nothing after it is a wrong use and not a plain wait, so the command returns at
    // once.
    EXPECT_EQ(bare.status, 2);
    EXPECT_NE(bare.err.find("wait-sleep -- needs a command"), std::string::npos) << bare.err;
}

TEST_F(OwlstayWaiting, EventsFollowPrintsNewEventsAlsoAfterARotation) {
    extraEnv["TZ"] = "UTC";
    fs::create_directories(support());
    const double now = wallNow();
    writeFile(events() + ".1", eventLine(now, "battery", "[]"));
    writeFile(events(), eventLine(now, "heat", "[]"));
    auto follower = start({"events", "--follow"});
    // Waits for a piece of text, since the follower writes at its own pace. Each event has a
    // reason of its own, so a match cannot come from an earlier one.
    auto printed = [&](const std::string& what) {
        return test::eventually([&] { return readFile(out()).find(what) != std::string::npos; });
    };
    ASSERT_TRUE(printed("(too hot)")) << readFile(out());
    append(eventLine(now, "offline", "[]"));
    ASSERT_TRUE(printed("(offline)")) << readFile(out());
    // Replaces the older file, whose event was printed at the start. The two events in the renamed
    // one were printed as well and must not come again from under the new name.
    fs::rename(events(), events() + ".1");
    append(eventLine(now, "unplugged", "[]"));
    ASSERT_TRUE(printed("(unplugged)")) << readFile(out());

    const std::string all = readFile(out());
    EXPECT_LT(all.find("(battery low)"), all.find("(too hot)"));
    EXPECT_LT(all.find("(too hot)"), all.find("(offline)"));
    // Four events and four lines, so nothing was repeated after the rotation and nothing else was
    // printed.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 4) << all;
    follower->signal(SIGINT);
    EXPECT_EQ(follower->wait(10s), 130);
}

TEST_F(Owlstay, HelpAndVersion) {
    const auto version = owlstay({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "owlstay 1.3.3\n");
    const auto help = owlstay({"--help"});
    EXPECT_EQ(help.status, 0);
    // These are words a reader or a script may depend on, so the layout around them can change
    // without breaking the test.
    for (const char* said : {"owlstay run", "owlstay list [--all] [--json]",
                             "owlstay events [--follow] [--json]", "owlstay wait-sleep", "--display",
                             "--why TEXT", "1.5h", "wait-sleep && checkpoint", "Exit status", "130"}) {
        EXPECT_NE(help.out.find(said), std::string::npos) << said;
    }
}

// In another language the help and the line for people change; what scripts read stays as it is.
TEST_F(Owlstay, ALanguageTranslatesTheTextsForPeopleAndNotTheJson) {
    // The pseudo-language puts translated texts in square brackets, so a text that went through
    // translation can be told apart without knowing a real language.
    extraEnv.emplace("LANGUAGE", "en@pseudo");
    const auto help = owlstay({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("[")) << help.out;
    EXPECT_NE(help.out.find("]"), std::string::npos) << help.out;
    // The brackets alone might surround a text that was not changed, so the plain wording must be
    // gone as well.
    EXPECT_EQ(help.out.find("Exit status: 0 done"), std::string::npos) << help.out;

    StatusFacts facts = awakeFor(125 * 60);
    Hold hold;
    hold.id = "a";
    hold.name = "agent one";
    hold.since = facts.now;
    facts.holds = {hold};
    ASSERT_FALSE(Status::write(Status::document(facts), support(), support() + "/status.json"));
    const std::string document = readFile(support() + "/status.json");
    // The time left is part of the document and is written by the app's code in this process, so
    // it stays in its fixed form whatever language the command is run in.
    EXPECT_NE(document.find("\"left\":\"2h 5m\""), std::string::npos) << document;

    const auto json = owlstay({"status", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, document + "\n");
    const auto line = owlstay({"status"});
    EXPECT_EQ(line.status, 0) << line.err;
    EXPECT_TRUE(line.out.starts_with("[")) << line.out;
    // The hold's name is the user's own text and has to appear unchanged in the middle of the
    // translated line.
    EXPECT_NE(line.out.find("agent one"), std::string::npos) << line.out;
    EXPECT_EQ(line.out.find("Awake until"), std::string::npos) << line.out;
}

// Times of day follow the locale's clock (LC_TIME), as the app's do: a 12-hour locale reads "6:30 PM",
// the plain one "18:30"; the JSON keeps its numbers.
TEST_F(Owlstay, TimesOfDayFollowTheLocalesClock) {
    const std::string locales = root / "locales";
    fs::create_directories(locales);
    // Builds the locale into the test's folder, so the test does not depend on which locales the
    // machine has installed and changes none of them.
    const auto made = test::runToEnd(
        "/usr/bin/localedef", {"-i", "en_US", "-f", "UTF-8", locales + "/en_US.UTF-8"}, {}, root / "scratch");
    // localedef can report a status other than 0 for mere warnings and still write its files, so
    // the test is skipped when the part it needs is missing too.
    if (made.status != 0 && !fs::exists(locales + "/en_US.UTF-8/LC_TIME")) {
        GTEST_SKIP() << "no en_US locale could be built: " << made.err;
    }
    StatusFacts facts = awakeFor(3 * 3600);
    ASSERT_FALSE(Status::write(Status::document(facts), support(), support() + "/status.json"));

    // The same status is printed twice, first without the locale, so the difference can come from
    // nothing but the two variables set below.
    const auto plain = owlstay({"status"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.find(" AM"), std::string::npos) << plain.out;
    EXPECT_EQ(plain.out.find(" PM"), std::string::npos) << plain.out;

    // glibc looks for locales in the folders named by LOCPATH, which makes the one built above
    // visible to the command.
    extraEnv.emplace("LOCPATH", locales);
    extraEnv.emplace("LC_TIME", "en_US.UTF-8");
    // glibc's newlocale leaks the list it parses LOCPATH into; the sanitized build would call that a
    // leak of the command's.
    writeFile(root / "lsan.supp", "leak:__argz_add_sep\n");
    // Options already set for the test run are kept and the new one is joined to them with a
    // colon, the separator the sanitizer expects.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    extraEnv.emplace("LSAN_OPTIONS", std::string(lsan != nullptr ? std::string(lsan) + ":" : "") +
                                         "suppressions=" + std::string(root / "lsan.supp"));
    const auto twelve = owlstay({"status"});
    EXPECT_EQ(twelve.status, 0) << twelve.err;
    // Three hours from now may fall before or after noon, so either mark is accepted. The bracket
    // belongs to the time left that follows the clock time.
    EXPECT_TRUE(twelve.out.find(" AM (") != std::string::npos ||
                twelve.out.find(" PM (") != std::string::npos)
        << twelve.out;
    EXPECT_EQ(owlstay({"status", "--json"}).out, readFile(support() + "/status.json") + "\n");
}

} // namespace
} // namespace owl
