// The owlstay command, run for real against a private support folder, with scripted stand-ins for
// sudo, pmset, defaults and notifyutil; what it writes is checked with the app's own reader.
#include "agent/HoldsStore.h"
#include "agent/Status.h"
#include "logic/HoldFileName.h"
#include "logic/HoldJson.h"
#include "tests/agent/FakeTools.h"
#include "tests/agent/ScriptRunner.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>

using namespace std::chrono_literals;

namespace owl {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;
using namespace test::fakes;

double wallNow() {
    return static_cast<double>(std::time(nullptr));
}

// Everything a test touches sits below one root: tools, scratch, support, prefs and calls. A test
// sets extraEnv and shell before it calls owlstay, and they stay in force for its later runs.
class Owlstay : public ::testing::Test {
protected:
    void SetUp() override {
        // The support folder is not made here, so the command has to create it and the mode checks
        // see what the command itself chose.
        fs::create_directories(root / "tools");
        fs::create_directories(root / "scratch");
        tool("sudo", fakeSudo);
        tool("pmset", fakePmset);
        tool("defaults", fakeDefaults);
        tool("notifyutil", fakeNotifyutil);
    }

    void tool(const std::string& name, const std::string& text) {
        writeFile(root / "tools/" + name, text);
        ::chmod((root / "tools/" + name).c_str(), 0755);
    }

    // emplace leaves an existing key alone, so a value a test put in extraEnv wins over the
    // default of the same name below.
    std::map<std::string, std::optional<std::string>> env() const {
        auto e = extraEnv;
        e.emplace("OWL_DRY_SLEEP", "1");
        e.emplace("OWL_DRY_TOOLS", root / "tools");
        e.emplace("OWL_SUPPORT_DIR", support());
        e.emplace("OWL_FAKE_ROOT", root.path());
        return e;
    }

    // With shell empty the script is started as a program and its own first line picks the
    // interpreter. Otherwise the named shell is started and gets the script as its first argument.
    test::Finished owlstay(const std::vector<std::string>& arguments) {
        if (shell.empty()) {
            return test::runToEnd(OWL_SCRIPT, arguments, env(), root / "scratch");
        }
        // With /bin/bash, the arguments on 4h become /bin/bash OWL_SCRIPT on 4h.
        std::vector<std::string> withScript{OWL_SCRIPT};
        withScript.insert(withScript.end(), arguments.begin(), arguments.end());
        return test::runToEnd(shell, withScript, env(), root / "scratch");
    }

    std::string support() const { return root / "support"; }
    std::string holds() const { return root / "support/holds"; }
    // Tests compare this with an empty string to show that no helper ran, so a log that was never
    // created has to read as empty.
    std::string calls() const { return readFile(root / "calls"); }
    std::string pref(const std::string& key) const { return readFile(root / "prefs/" + key); }

    // The only hold, read by the app; its file must be exactly what the app would write for it.
    Hold onlyHold() {
        // More or fewer holds than one fail the test but do not stop it, since the ASSERT macros
        // cannot be used in a function that returns a value. The early return keeps all[0] from
        // being read when the list is empty.
        auto all = Holds::readAll(holds());
        EXPECT_EQ(all.size(), 1u);
        if (all.empty()) {
            return {};
        }
        expectCanonical(all[0]);
        return all[0];
    }

    // Serialises the parsed hold again and compares the bytes, which catches differences in
    // spacing, key order, escapes or number form that parsing alone would hide. The path is built
    // from the id, so a hold stored under the wrong file name fails too.
    void expectCanonical(const Hold& hold) {
        const std::string path = holds() + "/" + holdFileName(hold.id);
        EXPECT_EQ(readFile(path), compactJson(toJson(hold))) << path;
    }

    // Lists every entry whatever its extension, so a leftover temporary file shows up. A missing
    // folder counts as empty, and the names are sorted because directory iteration has no fixed
    // order.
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

    test::TempDir root;
    std::map<std::string, std::optional<std::string>> extraEnv;
    std::string shell;
};

// The parameter is copied into shell, so each test of this suite runs once through the script's
// own interpreter and once under bash.
class OwlstayShells : public Owlstay, public ::testing::WithParamInterface<const char*> {};

TEST_P(OwlstayShells, OnSwitchesRecordsWritesTheHoldThenPosts) {
    shell = GetParam();
    const double before = wallNow();
    const auto run = owlstay({"on", "4h"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Keeping awake until "), std::string::npos) << run.out;

    const Hold hold = onlyHold();
    ASSERT_TRUE(hold.pid);
    // No --id was given, so the id is made from the process the hold is bound to.
    EXPECT_EQ(hold.id, "session-" + std::to_string(*hold.pid));
    EXPECT_TRUE(Holds::isAlive(*hold.pid));
    // Both bounds are inclusive because whole seconds often make the readings equal.
    EXPECT_GE(hold.since, before);
    EXPECT_LE(hold.since, wallNow());
    // The exact comparison holds only if the command derives both times from one clock reading: 4h
    // adds 14400 seconds to since.
    EXPECT_EQ(hold.until, hold.since + 4 * 3600);
    EXPECT_FALSE(hold.released);

    const std::string file = holdFileName(hold.id);
    const std::string tools = root / "tools";
    EXPECT_EQ(calls(), "sudo -n " + tools + "/pmset -a disablesleep 1\n" +
                           "pmset -a disablesleep 1\n"
                           "defaults read app.owlstay EnabledVia\n"
                           "defaults write app.owlstay EnabledByUs -float " +
                           std::to_string(static_cast<long long>(hold.since)) +
                           " EnabledVia -string cli\n"
                           "notifyutil -p app.owlstay.poll (holds: " +
                           file + " )\n");
    EXPECT_EQ(pref("EnabledVia"), "cli\n");
}

TEST_P(OwlstayShells, RunNamesTheHoldShortAndKeepsItPrivate) {
    shell = GetParam();
    struct Case {
        std::vector<std::string> command;
        std::string name;
    };
    // The name is the command's base name plus its first argument, if that is plain. Options and
    // arguments with an equals sign, a space or a non-ASCII letter are dropped, which keeps tokens
    // out of the hold. Later arguments are not used. A first argument of 24 characters is kept
    // whole, while the 26 letters of the alphabet are cut after x, the 24th, and get an ellipsis.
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
    // The child inherits this mask. Under 022 a plain mkdir gives 0755 and a new file 0644, so the
    // 0700 and 0600 expected below can only come from the command's own care.
    const mode_t old = ::umask(022);
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"run", "--"};
        arguments.insert(arguments.end(), c.command.begin(), c.command.end());
        const auto run = owlstay(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const Hold hold = onlyHold();
        EXPECT_EQ(hold.name, c.name);
        // A hold stays on disk after its command ends, and onlyHold accepts just one.
        fs::remove_all(holds());
    }
    // The inner shell prints the mask it was started with, which shows that any tighter mask used
    // for the hold's files does not reach the user's command.
    const auto named = owlstay({"run", "--name", "deploy --token=mine", "--", "/bin/sh", "-c", "umask"});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(onlyHold().name, "deploy --token=mine") << "a name given is kept as given";
    EXPECT_EQ(named.out, "0022\n") << "the command runs with the user's own umask";
    ::umask(old);
    for (const auto& [path, mode] :
         {std::pair{support(), 0700}, {holds(), 0700}, {holds() + "/" + holdFileName(onlyHold().id), 0600}}) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 0777, static_cast<mode_t>(mode)) << path;
    }
}

// GoogleTest allows only letters, digits and underscores in these names and no empty ones, so
// neither parameter can serve as its own name.
INSTANTIATE_TEST_SUITE_P(Shells, OwlstayShells, ::testing::Values("", "/bin/bash"),
                         [](const auto& info) { return std::string(info.param).empty() ? "sh" : "bash"; });

TEST_F(Owlstay, BindsToTheSessionNotToTheThrowAwayShell) {
    // A session leader runs the command through a shell that exits right after it, as agents do.
    const std::string leaderFile = root / "leader";
    // After sh -c the operands start at $0, so $0 is the script and $1 the leader file. The leader
    // writes its pid, runs the command through an inner shell, records the exit status in the .rc
    // file and then becomes sleep by exec, which keeps the pid.
    test::ChildProcess leader("/usr/bin/setsid",
                              {"/bin/sh", "-c",
                               "echo $$ >\"$1\"; /bin/sh -c '\"$0\" on 1h' \"$0\" >/dev/null 2>&1; "
                               "echo $? >\"$1.rc\"; exec sleep 60",
                               OWL_SCRIPT, leaderFile},
                              env());
    ASSERT_TRUE(test::eventually([&] { return fs::exists(leaderFile + ".rc"); }));
    ASSERT_EQ(readFile(leaderFile + ".rc"), "0\n");
    const std::int64_t leaderPid = std::stoll(readFile(leaderFile));

    const Hold hold = onlyHold();
    EXPECT_EQ(hold.pid, leaderPid);
    EXPECT_EQ(hold.id, "session-" + std::to_string(leaderPid));
    // The name says sh because the command looked at the leader before it turned into sleep.
    EXPECT_EQ(hold.name, "sh (session " + std::to_string(leaderPid) + ")");
    EXPECT_TRUE(Holds::isAlive(leaderPid));

    // The signal acts asynchronously, so the end is waited for before the pid is checked.
    leader.signal(SIGKILL);
    leader.wait(5s);
    EXPECT_FALSE(Holds::isAlive(leaderPid));
}

TEST_F(Owlstay, BindsToTheAgentAboveAThrowAwaySession) {
    // Agents may start each command's shell in a session of its own, without a terminal.
    const std::string doneFile = root / "done";
    // The trailing true keeps the inner shell from replacing itself with the command, which a
    // shell may do for its last one. The session leader is therefore a shell that is gone moments
    // later, and the hold has to go to the process above it.
    test::ChildProcess agent("/bin/sh",
                             {"-c",
                              "/usr/bin/setsid /bin/sh -c '\"$0\" on 1h; true' \"$0\" >/dev/null 2>&1; "
                              "echo $? >\"$1\"; exec sleep 60",
                              OWL_SCRIPT, doneFile},
                             env());
    ASSERT_TRUE(test::eventually([&] { return fs::exists(doneFile); }));
    ASSERT_EQ(readFile(doneFile), "0\n");
    // The outer shell ends in exec sleep, so its pid is still the one the test started.
    EXPECT_EQ(onlyHold().pid, agent.pid());
}

TEST_F(Owlstay, PidAndNoPid) {
    test::ChildProcess sleeper("/bin/sleep", {"60"}, {});
    const std::string pid = std::to_string(sleeper.pid());
    ASSERT_EQ(owlstay({"on", "--pid", pid}).status, 0);
    Hold bound = onlyHold();
    EXPECT_EQ(bound.id, "pid-" + pid);
    EXPECT_EQ(bound.name, "sleep (pid " + pid + ")");
    EXPECT_EQ(bound.pid, sleeper.pid());
    // Without a duration there is no end time, and the bound process alone limits the hold.
    EXPECT_FALSE(bound.until);

    Holds::removeAll(holds());
    const auto run = owlstay({"on", "--no-pid", "1h30m", "--name", "nightly build"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Hold free = onlyHold();
    EXPECT_FALSE(free.pid);
    EXPECT_EQ(free.name, "nightly build");
    // 1h30m is 3600 + 1800 = 5400 seconds.
    EXPECT_EQ(free.until, free.since + 5400);
}

TEST_F(Owlstay, UntilATimeOfDayInTheLocalZone) {
    // POSIX zone strings count westward, so -5:30 means five and a half hours ahead of UTC, the
    // 19800 seconds added below.
    extraEnv["TZ"] = "XYZ-5:30";
    const std::time_t now = std::time(nullptr);
    // The format drops the seconds, so the extra 60 keeps the target more than two hours away. At
    // 10:00:30 local time the sum is 12:01:30, the target 12:01, and the distance 7230 seconds. In
    // general it is 7260 minus the seconds past the minute, hence the range from just over 7200 to
    // 7260 checked at the end. Past midnight the remainder by 86400 wraps to a time on the next
    // day.
    const std::time_t local = now + 19800 + 7200 + 60; // two hours ahead, rounded up to the next minute
    char target[8];
    std::snprintf(target, sizeof target, "%02d:%02d", static_cast<int>(local % 86400 / 3600),
                  static_cast<int>(local % 3600 / 60));
    const auto run = owlstay({"on", "--no-pid", "until", target});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("until ") + target + " (2h"), std::string::npos) << run.out;
    const Hold hold = onlyHold();
    ASSERT_TRUE(hold.until);
    EXPECT_GT(*hold.until - hold.since, 7200);
    EXPECT_LE(*hold.until - hold.since, 7260);
}

TEST_F(Owlstay, AnyNameGivesValidJsonInTheAppsOwnForm) {
    // Each pair is the name given and the name expected back. Invalid UTF-8 becomes one U+FFFD (EF
    // BF BD) per bad byte: FF and the lone C3 give one each, the encoded surrogate ED A0 80 gives
    // three. The trailing newlines matter because a shell's command substitution strips them.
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
    for (const auto& [given, stored] : names) {
        Holds::removeAll(holds());
        const auto run = owlstay({"on", "--no-pid", "--name", given});
        ASSERT_EQ(run.status, 0) << given << run.err;
        if (given.empty()) {
            EXPECT_NE(onlyHold().name.find(stored), std::string::npos) << onlyHold().name;
        } else {
            EXPECT_EQ(onlyHold().name, stored) << given;
        }
        // The hold keeps the escape character, but the message printed about it must not.
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "control characters reach the terminal";
    }
}

TEST_F(Owlstay, IdentifiersAreSanitisedIntoFileNames) {
    // The stored id differs from the given one only where bytes are invalid. The file name is
    // derived from the stored form, so the replacement has to happen first.
    const std::pair<std::string, std::string> ids[] = {
        {"term 1/a", "term 1/a"},
        {"a.b-c_D9", "a.b-c_D9"},
        {"\xc3\xa9\xf0\x9f\x98\x80x", "\xc3\xa9\xf0\x9f\x98\x80x"},
        {"../up", "../up"},
        {"bad\xff", "bad\xef\xbf\xbd"},
    };
    for (const auto& [given, stored] : ids) {
        Holds::removeAll(holds());
        ASSERT_EQ(owlstay({"on", "--no-pid", "--id", given}).status, 0) << given;
        // Only the holds folder is listed, so an id such as ../up that led out of it would be
        // missed here and fail.
        EXPECT_EQ(holdFiles(), std::vector<std::string>{holdFileName(stored)}) << given;
        EXPECT_EQ(onlyHold().id, stored);
        // off finds the same file, whether the command works out the name itself or through awk.
        EXPECT_EQ(owlstay({"off", "--id", given}).status, 0) << given;
        EXPECT_TRUE(onlyHold().released) << given;
    }
}

TEST_F(Owlstay, BadInputIsRefusedWithUsageAndChangesNothing) {
    // Several cases sit at an edge. 400d is well formed but too long, and the twenty-digit hour
    // count does not fit in 64 bits. 2147483648 is one more than a signed 32-bit pid can hold,
    // while 999999999 fits but names no process. run refuses --pid because its hold belongs to the
    // command it starts.
    const std::vector<std::string> cases[] = {
        {},
        {"frob"},
        {"on", "5x"},
        {"on", "0m"},
        {"on", "400d"},
        {"on", "99999999999999999999h"},
        {"on", "4h", "2h"},
        {"on", "--bogus"},
        {"on", "--name"},
        {"on", "--id", ""},
        {"on", "--pid", "abc"},
        {"on", "--pid", "0"},
        {"on", "--pid", "2147483648"},
        {"on", "--pid", "999999999"},
        {"on", "until", "25:00"},
        {"on", "until"},
        {"on", "extra", "words"},
        {"run", "2h"},
        {"run", "--pid", "1", "--", "true"},
        {"off", "--bogus"},
        {"list", "--yaml"},
        {"status", "now"},
    };
    for (const auto& arguments : cases) {
        std::string shown;
        for (const auto& a : arguments) {
            shown += a + " ";
        }
        const auto run = owlstay(arguments);
        EXPECT_EQ(run.status, 2) << shown << run.err;
        EXPECT_NE(run.err.find("usage: owlstay on"), std::string::npos) << shown;
        // A call with no arguments prints the usage alone, without an error line in front.
        EXPECT_TRUE(run.err.starts_with("owlstay: ") || arguments.empty()) << shown << run.err;
        EXPECT_TRUE(run.out.empty()) << shown;
        EXPECT_EQ(calls(), "") << shown;
        // The folder must not even be created, so the cases need no cleanup between them.
        EXPECT_FALSE(fs::exists(holds())) << shown;
    }
}

TEST_F(Owlstay, MissingRuleSaysHowToSetUpAndLeavesNoHold) {
    // The command has to pass on this sudo message, add the hint about setup and exit with 3. The
    // switch comes first, so a refusal must leave no hold, no marker and no post.
    extraEnv["OWL_FAKE_SUDO_FAIL"] = "sudo: a password is required";
    const auto refused = owlstay({"on", "4h"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.err.find("a password is required"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("setup"), std::string::npos) << refused.err;
    EXPECT_EQ(holdFiles(), std::vector<std::string>{});
    EXPECT_EQ(calls().find("defaults"), std::string::npos);
    EXPECT_EQ(calls().find("notifyutil"), std::string::npos);

    // The sudo refusal is lifted, so the second half fails for the missing pmset alone.
    extraEnv.clear();
    fs::remove(root / "tools/pmset");
    // Without the stand-in the real path is used, which setup has not installed on a test machine.
    if (!fs::exists("/usr/local/libexec/owlstay/pmset")) {
        const auto missing = owlstay({"on"});
        EXPECT_EQ(missing.status, 3);
        EXPECT_NE(missing.err.find("/usr/local/libexec/owlstay/pmset"), std::string::npos) << missing.err;
        EXPECT_EQ(holdFiles(), std::vector<std::string>{});
    }
}

TEST_F(Owlstay, KeepsTheAppsOwnMarker) {
    fs::create_directories(root / "prefs");
    // With a marker already present, on may read it but must not write: replacing app with cli
    // would change who is recorded as having turned the switch on.
    writeFile(root / "prefs/EnabledVia", "app\n");
    writeFile(root / "prefs/EnabledByUs", "1700000000\n");
    ASSERT_EQ(owlstay({"on", "1h"}).status, 0);
    EXPECT_EQ(pref("EnabledVia"), "app\n");
    EXPECT_EQ(calls().find("defaults write"), std::string::npos) << calls();
}

TEST_F(Owlstay, OffReleasesOnceAndKeepsTheRest) {
    ASSERT_EQ(owlstay({"on", "--id", "mine", "2h"}).status, 0);
    const Hold on = onlyHold();
    // Drops the lines logged by on, so the comparison below sees only what off calls.
    fs::remove(root / "calls");

    const double before = wallNow();
    const auto off = owlstay({"off", "--id", "mine"});
    ASSERT_EQ(off.status, 0) << off.err;
    const Hold released = onlyHold();
    ASSERT_TRUE(released.released);
    EXPECT_GE(*released.released, before);
    // Releasing rewrites the file with one more field, and the rest has to survive unchanged.
    EXPECT_EQ(released.since, on.since);
    EXPECT_EQ(released.until, on.until);
    EXPECT_EQ(released.pid, on.pid);
    EXPECT_EQ(released.name, on.name);
    // off touches neither the switch nor the marker. It marks the hold and posts, and the file is
    // still there when the post goes out.
    EXPECT_EQ(calls(), "notifyutil -p app.owlstay.poll (holds: mine.json )\n");

    const auto again = owlstay({"off", "--id", "mine"});
    EXPECT_EQ(again.status, 0);
    // A second off succeeds but keeps the first release time.
    EXPECT_EQ(onlyHold().released, released.released);

    const auto unknown = owlstay({"off", "--id", "nobody"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("nobody"), std::string::npos);
}

TEST_F(Owlstay, OffAllReleasesEveryHoldAndLeavesOtherFilesAlone) {
    ASSERT_EQ(owlstay({"on", "--id", "a", "--no-pid"}).status, 0);
    // The tab and the quotes are stored as JSON escapes, which off has to carry through when it
    // rewrites the file.
    ASSERT_EQ(owlstay({"on", "--id", "b", "--name", "tab\there \"q\"", "3h"}).status, 0);
    // A hold another writer made, with spaces and a fraction, and files that are no holds.
    writeFile(holds() + "/c.json", R"({ "since": 100.7, "id": "c", "pid": 1 })");
    writeFile(holds() + "/broken.json", "{");
    writeFile(holds() + "/note.txt", "hello");

    const auto off = owlstay({"off", "--all"});
    ASSERT_EQ(off.status, 0) << off.err;
    // The three are a, b and c; the broken file and the note are not counted.
    EXPECT_NE(off.out.find("Released 3 holds"), std::string::npos) << off.out;
    const auto all = Holds::readAll(holds());
    ASSERT_EQ(all.size(), 3u);
    for (const auto& hold : all) {
        EXPECT_TRUE(hold.released) << hold.id;
        expectCanonical(hold);
    }
    // The oldest hold comes first, and 100 lies far before the two just made. Its file had no
    // name, so the id stands in, and the rewrite cut 100.7 to whole seconds.
    EXPECT_EQ(all[0].id, "c");
    EXPECT_EQ(all[0].name, "c");
    EXPECT_EQ(all[0].since, 100);
    EXPECT_EQ(readFile(holds() + "/broken.json"), "{");
    EXPECT_EQ(readFile(holds() + "/note.txt"), "hello");
    // Three holds, broken.json and note.txt make five.
    EXPECT_EQ(holdFiles().size(), 5u) << "no temporary file is left";
}

TEST_F(Owlstay, RunHoldsForTheCommandsLifeAndReturnsItsStatus) {
    // The inner shell prints its own pid. It matches the hold's only if the command is run by exec
    // in the process that wrote the hold, which also hands back status 7 directly.
    const auto run = owlstay({"run", "1h", "--", "/bin/sh", "-c", "echo $$; exit 7"});
    EXPECT_EQ(run.status, 7) << run.err;
    const Hold hold = onlyHold();
    ASSERT_TRUE(hold.pid);
    EXPECT_EQ(run.out, std::to_string(*hold.pid) + "\n") << "the command runs in the hold's process";
    EXPECT_EQ(hold.name, "sh");
    EXPECT_EQ(hold.until, hold.since + 3600);
    EXPECT_FALSE(Holds::isAlive(*hold.pid));

    const auto missing = owlstay({"run", "--", "no-such-command-here"});
    // 127 is the shell's usual status for a command not found. The count below is still one, so
    // the failed run left no hold.
    EXPECT_EQ(missing.status, 127);
    EXPECT_EQ(holdFiles().size(), 1u);

    // The -- may be left out when the first word is not taken for a duration. The second file
    // joins the one left by the first run.
    const auto untimed = owlstay({"run", "true"});
    EXPECT_EQ(untimed.status, 0) << untimed.err;
    EXPECT_EQ(holdFiles().size(), 2u);
}

TEST_F(Owlstay, ListShowsTheHoldsInTheAppsOrder) {
    EXPECT_EQ(owlstay({"list"}).out, "No holds.\n");
    EXPECT_EQ(owlstay({"list", "--json"}).out, "[]\n");
    // Written through the app's store with a since one minute back, so it must be listed first.
    // Process 1 exists on any running system.
    Hold older;
    older.id = "older";
    older.name = "build \x1b[2J";
    older.since = wallNow() - 60;
    older.pid = 1;
    // Holds::write returns something that tests true on failure, hence the ASSERT_FALSE.
    ASSERT_FALSE(Holds::write(older, holds()));
    ASSERT_EQ(owlstay({"on", "--id", "newer", "--name", "newer", "--no-pid", "2h"}).status, 0);

    const auto json = owlstay({"list", "--json"});
    ASSERT_EQ(json.status, 0);
    const auto parsed = nlohmann::json::parse(json.out);
    ASSERT_EQ(parsed.size(), 2u);
    const auto all = Holds::readAll(holds());
    // Comparing by index checks the order as well as the content, including the escape character
    // that the text form replaces with a question mark.
    EXPECT_EQ(holdFromJson(parsed[0]), all[0]);
    EXPECT_EQ(holdFromJson(parsed[1]), all[1]);

    const auto text = owlstay({"list"});
    ASSERT_EQ(text.status, 0);
    EXPECT_TRUE(text.out.starts_with("NAME")) << text.out;
    ASSERT_NE(text.out.find("newer"), std::string::npos) << text.out;
    // If the older name were missing, find would give npos, the largest value, and the comparison
    // would fail.
    EXPECT_LT(text.out.find("build ?[2J"), text.out.find("newer")) << text.out;
    EXPECT_NE(text.out.find("while process 1 runs"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(" left)"), std::string::npos) << text.out;
}

TEST_F(Owlstay, StatusReadsTheAppsDocument) {
    // No status document has been written yet, so the command exits with 1 and asks whether the
    // app is running.
    const auto none = owlstay({"status"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("is Owlstay running?"), std::string::npos);

    StatusFacts facts;
    facts.now = wallNow();
    facts.awake = true;
    // 125 minutes are 7500 seconds, shown as 2h 5m. The forecast below uses the same 125, so that
    // text appears twice in the line.
    facts.expectedEnd = facts.now + 125 * 60;
    facts.via = "cli";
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

    // The JSON form passes the file through unchanged and adds only a newline.
    EXPECT_EQ(owlstay({"status", "--json"}).out, readFile(support() + "/status.json") + "\n");

    // Dating the document 600 seconds back makes it stale, which adds the note about 10m. The
    // fresh document above must not have it.
    facts.now -= 600;
    facts.awake = false;
    facts.reason = "All sessions done (10:00)";
    facts.holds.clear();
    facts.forecast = Forecast{100, false, false, {}, {}, {}};
    ASSERT_FALSE(Status::write(Status::document(facts), support(), support() + "/status.json"));
    EXPECT_EQ(owlstay({"status"}).out, "Sleeping normally; on power, 100%; last: All sessions done (10:00) "
                                       "(as of 10m ago: Owlstay may not be running)\n");
}

TEST_F(Owlstay, FindsTheSupportFolderAsTheAppDoes) {
    // Outside test mode the override is ignored and the XDG data folder is used.
    const std::string data = root / "data";
    Hold hold;
    hold.id = "x";
    hold.name = "x";
    hold.since = 5;
    ASSERT_FALSE(Holds::write(hold, data + "/Owlstay/holds"));
    // Test mode is on only for the value 1, so true leaves it off. env() is not used because it
    // would set 1. The support folder holds nothing, so a command that still followed the override
    // would not list x.
    const std::map<std::string, std::optional<std::string>> outside = {
        {"OWL_DRY_SLEEP", "true"}, {"OWL_SUPPORT_DIR", support()}, {"XDG_DATA_HOME", data}};
    const auto run = test::runToEnd(OWL_SCRIPT, {"list", "--json"}, outside, root / "scratch");
    // The hold has no pid, end or release time, and the output leaves those keys out.
    EXPECT_EQ(run.out, R"([{"id":"x","name":"x","since":5}])"
                       "\n");
}

TEST_F(Owlstay, FindsTheHelpersOfOwlstayApp) {
    // The installed command lives outside the bundle; it finds the helpers of the bundle it ships
    // in, of the running app, or of the applications folder.
    fs::remove(root / "tools/defaults");
    fs::remove(root / "tools/notifyutil");
    auto makeBundle = [&](const std::string& bundle) {
        fs::create_directories(bundle + "/Contents/Helpers");
        fs::create_directories(bundle + "/Contents/Resources");
        fs::create_directories(bundle + "/Contents/MacOS");
        for (const auto& [name, text] :
             {std::pair{"defaults", fakeDefaults}, std::pair{"notifyutil", fakeNotifyutil}}) {
            writeFile(bundle + "/Contents/Helpers/" + name, text);
            ::chmod((bundle + "/Contents/Helpers/" + name).c_str(), 0755);
        }
        fs::copy_file(OWL_SCRIPT, bundle + "/Contents/Resources/owlstay");
    };
    // Clears the log first, so each location has to show its own defaults and notifyutil calls.
    auto onFrom = [&](const std::string& script) {
        fs::remove(root / "calls");
        const auto run = test::runToEnd(script, {"on", "--no-pid"}, env(), root / "scratch");
        EXPECT_EQ(run.status, 0) << script << run.err;
        EXPECT_NE(calls().find("defaults write app.owlstay EnabledByUs -float "), std::string::npos)
            << script;
        EXPECT_NE(calls().find("notifyutil -p app.owlstay.poll"), std::string::npos) << script;
    };
    fs::create_directories(root / "bin");
    fs::copy_file(OWL_SCRIPT, root / "bin/owlstay");

    makeBundle(root / "own/Owlstay.app");
    // The script runs from inside the bundle, and no other source of helpers has been set up yet.
    onFrom(root / "own/Owlstay.app/Contents/Resources/owlstay");

    makeBundle(root / "apps/Owlstay.app");
    extraEnv["OWL_APPLICATIONS"] = root / "apps";
    // This copy lies outside any bundle, so the applications folder named in the environment has
    // to supply the helpers.
    onFrom(root / "bin/owlstay");
    // Removed so that the next step cannot succeed through the applications folder.
    fs::remove_all(root / "apps");

    makeBundle(root / "running/Owlstay.app");
    // A copy of sleep plays the app, so the running process has an executable path inside the
    // bundle. The lock file gives the command that process's pid.
    fs::copy_file("/bin/sleep", root / "running/Owlstay.app/Contents/MacOS/Owlstay");
    test::ChildProcess app(root / "running/Owlstay.app/Contents/MacOS/Owlstay", {"60"}, {});
    fs::create_directories(root / "run/owlstay");
    writeFile(root / "run/owlstay/app.owlstay.lock", std::to_string(app.pid()) + "\n");
    extraEnv["XDG_RUNTIME_DIR"] = root / "run";
    onFrom(root / "bin/owlstay");

    // Without the lock file the still running app can no longer be found, and the applications
    // folder is already gone. The command then exits with 1 and names the helper it lacks.
    fs::remove(root / "run/owlstay/app.owlstay.lock");
    fs::remove(root / "calls");
    const auto lost = test::runToEnd(root / "bin/owlstay", {"on", "--no-pid"}, env(), root / "scratch");
    EXPECT_EQ(lost.status, 1);
    EXPECT_NE(lost.err.find("defaults"), std::string::npos) << lost.err;
}

TEST_F(Owlstay, HelpAndVersion) {
    const auto version = owlstay({"--version"});
    EXPECT_EQ(version.status, 0);
    // The full string is compared, so this line has to change together with the version in the
    // script.
    EXPECT_EQ(version.out, "owlstay 1.3.3\n");
    const auto help = owlstay({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("owlstay run"), std::string::npos);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
}

} // namespace
} // namespace owl
