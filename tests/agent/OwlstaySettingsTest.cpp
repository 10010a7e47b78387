// `owlstay notifications` reads and changes the app's setting in the app's own preferences file, which the
// bundle's defaults helper reads too, in a private home.
#include "agent/HoldsStore.h"
#include "linux/PlistPreferences.h"
#include "logic/Rules.h"
#include "system/Prefs.h"
#include "tests/agent/ScriptRunner.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace owl {
namespace {

// Every test starts with a temporary folder of its own and runs the real command as a separate
// process, so one step passes state to the next only through files under root. What the command
// stored is then checked from outside it, by the defaults helper in stored() and by the app's own
// parsing code in appRules().
class OwlstaySettings : public ::testing::Test {
protected:
    // home/.config is not made here. The failed-write test depends on that, since it puts a plain
    // file at that very path.
    void SetUp() override {
        std::filesystem::create_directories(root / "tools");
        std::filesystem::create_directories(root / "home");
    }
    // These are changes laid over the inherited environment, not a whole environment.
    // XDG_CONFIG_HOME has to agree with the folder that appRules() opens, or the command and the
    // test would look at two different stores.
    std::map<std::string, std::optional<std::string>> env() const {
        return {{"OWL_DRY_SLEEP", "1"},
                {"OWL_DRY_TOOLS", root / "tools"},
                {"OWL_SUPPORT_DIR", root / "support"},
                {"HOME", root / "home"},
                {"XDG_CONFIG_HOME", root / "home/.config"},
                // Where the command pokes the app after a change: never the machine's own folder.
                {"XDG_RUNTIME_DIR", root / "run"}};
    }
    // Returns once the process has ended, or with status -1000 after runToEnd's 20 seconds. Each
    // run truncates the same stdout and stderr files in root, so calls must not overlap.
    test::Finished owlstay(const std::vector<std::string>& arguments) {
        return test::runToEnd(OWL_COMMAND, arguments, env(), root.path());
    }
    // What the app reads: the helper answers from the same preferences file.
    std::string stored() {
        // Only stdout is returned, so a setting that was never stored comes back as an empty
        // string, which differs from a stored off, "0\n".
        return test::runToEnd(OWL_DEFAULTS, {"read", "app.owlstay", "desktopNotifications"}, env(),
                              root.path())
            .out;
    }
    // The rules as the app reads them.
    RulesRead appRules() {
        // The store is opened anew on each call, so it shows what the last command process wrote
        // and not a copy held from before.
        PlistPreferences preferences(root / "home/.config/Owlstay");
        return parseRules(Prefs::rules(preferences));
    }
    test::TempDir root;
};

TEST_F(OwlstaySettings, NotificationsAreSwitchedOnAndOffAndSaidAsTheyAre) {
    auto run = owlstay({"notifications"});
    EXPECT_EQ(run.status, 0) << run.err;
    // rfind with position 0 is a prefix test: the answer must begin this way, and what follows the
    // bracket is left open. With nothing stored yet, the setting counts as off.
    EXPECT_EQ(run.out.rfind("Desktop notifications: off (", 0), 0U) << run.out;

    run = owlstay({"notifications", "on"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Desktop notifications: on\n");
    EXPECT_EQ(stored(), "1\n");
    run = owlstay({"notifications"});
    EXPECT_EQ(run.out.rfind("Desktop notifications: on (", 0), 0U) << run.out;

    run = owlstay({"notifications", "off"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Off is written as a value. Had the key been removed instead, stored() would give an empty
    // string here.
    EXPECT_EQ(stored(), "0\n");
}

TEST_F(OwlstaySettings, BadArgumentsAndAFailedWriteChangeNothingAndSaySo) {
    // One wrong word, and one valid word with another after it. Both are usage errors with status
    // 2, while a well-formed request that fails in the doing ends with 1, as further down.
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"notifications", "yes"}, {"notifications", "on", "off"}}) {
        const auto run = owlstay(arguments);
        EXPECT_EQ(run.status, 2) << arguments[1];
        EXPECT_NE(run.err.find("notifications takes on or off"), std::string::npos) << run.err;
    }
    EXPECT_EQ(stored(), "");

    // A preferences folder that cannot be made (a file in its place stops root too).
    test::writeFile(root / "home/.config", "not a folder");
    const auto run = owlstay({"notifications", "on"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "owlstay: couldn't change the setting in Owlstay's preferences; it is as it was\n");
    // Nothing on stdout, so a script that reads the answer there cannot take the failed change for
    // a done one.
    EXPECT_EQ(run.out, "");
}

TEST_F(OwlstaySettings, RulesAreAddedListedAndChangedAsTheAppReadsThem) {
    EXPECT_EQ(owlstay({"rules"}).out, "No rules. Add one, like: owlstay rules add program rsync\n");
    // The order counts. Ids come from the kind or the pattern, so *train.py* becomes train-py, and
    // --id overrides that. The last entry repeats the first, so its id is taken and it becomes
    // rsync-2. The indexes used on read.rules below follow this order too.
    const std::pair<std::vector<std::string>, std::string> added[] = {
        {{"program", "rsync"}, "Added rule rsync: while rsync runs\n"},
        {{"program", "*train.py*", "--command-line", "--quiet", "30s"},
         "Added rule train-py: while *train.py* runs\n"},
        {{"hours", "09:00-17:30", "--days", "mon-fri", "--quiet", "0"},
         "Added rule hours: from 09:00 to 17:30 on Mon\u2013Fri\n"},
        {{"power", "--off", "--id", "plugged"}, "Added rule plugged: while on external power (off)\n"},
        {{"display"}, "Added rule display: while an external display is connected\n"},
        {{"media", "--remote", "--quiet", "2h"},
         "Added rule media: while media plays, here or on another device\n"},
        {{"program", "rsync"}, "Added rule rsync-2: while rsync runs\n"},
    };
    for (const auto& [arguments, said] : added) {
        std::vector<std::string> line{"rules", "add"};
        line.insert(line.end(), arguments.begin(), arguments.end());
        const auto run = owlstay(line);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, said);
    }
    const RulesRead read = appRules();
    EXPECT_EQ(read.problems, std::vector<std::string>{});
    ASSERT_EQ(read.rules.size(), 7u);
    EXPECT_TRUE(read.rules[1].commandLine);
    EXPECT_EQ(read.rules[1].quiet, 30);
    // 0x3e is binary 0111110: bits 1 to 5 are set for Monday to Friday, and bits 0 and 6, the
    // weekend, are clear.
    EXPECT_EQ(read.rules[2].days, 0x3e);
    EXPECT_FALSE(read.rules[3].enabled);
    EXPECT_EQ(read.rules[5].quiet, 7200);

    // The app's hold for a rule shows in the list.
    Hold held;
    held.id = "rule-rsync";
    held.name = "while rsync runs";
    held.since = 1;
    // The list ties a hold to a rule by this id and not by the text. rsync and rsync-2 both read
    // "while rsync runs", yet only the first is marked as holding below.
    held.rule = "rsync";
    ASSERT_FALSE(Holds::write(held, root / "support/holds"));
    EXPECT_EQ(owlstay({"rules", "disable", "rsync-2"}).out, "Disabled rule rsync-2: while rsync runs\n");
    EXPECT_EQ(owlstay({"rules", "enable", "plugged"}).out, "Enabled rule plugged: while on external power\n");
    EXPECT_EQ(owlstay({"rules", "remove", "display"}).out,
              "Removed rule display: while an external display is connected\n");
    // Compared whole, so the column widths count as well. Rows keep the order of adding after
    // display is removed. Rules added without --quiet show 10m, and --quiet 0 shows as none.
    EXPECT_EQ(owlstay({"rules", "list"}).out,
              "ID        ON   QUIET  RULE\n"
              "rsync     on   10m    while rsync runs  (holding now)\n"
              "train-py  on   30s    while *train.py* runs\n"
              "hours     on   none   from 09:00 to 17:30 on Mon\u2013Fri\n"
              "plugged   on   10m    while on external power\n"
              "media     on   2h     while media plays, here or on another device\n"
              "rsync-2   off  10m    while rsync runs\n");
    const auto json = nlohmann::json::parse(owlstay({"rules", "--json"}).out);
    ASSERT_EQ(json.size(), 6u);
    EXPECT_EQ(json[0]["text"], "while rsync runs");
    EXPECT_EQ(json[0]["holding"], true);
    EXPECT_EQ(json[5]["enabled"], false);
    // Seven were added and one removed. The disabled rsync-2 still counts, because disabling keeps
    // a rule in the stored list.
    EXPECT_EQ(appRules().rules.size(), 6u);
}

TEST_F(OwlstaySettings, BadRulesAreRefusedSayingWhyAndNothingChanges) {
    // One good rule goes in first. It gives the repeated id in the table something to clash with,
    // and the count checked afterwards something to stay at.
    ASSERT_EQ(owlstay({"rules", "add", "power"}).status, 0);
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"add"}, "rules add needs a kind"},
        {{"add", "weather"}, "unknown kind of rule: weather"},
        {{"add", "program"}, "needs the program's name"},
        {{"add", "program", " "}, "needs the program's name or a pattern"},
        {{"add", "hours", "17:00-09:00"}, "ends before it starts"},
        {{"add", "hours", "9-5"}, "is no time window"},
        {{"add", "hours", "09:00-17:00", "--days", "mon-fry"}, "unknown weekday \"fry\""},
        {{"add", "power", "--quiet", "2d"}, "--quiet takes a duration up to a day"},
        {{"add", "power", "--id", "../x"}, "a rule's id is 1 to 32 letters"},
        {{"add", "power", "--id", "power"}, "there is a rule power already"},
        {{"add", "power", "--remote"}, "unknown option for a power rule: --remote"},
        {{"enable"}, "takes a rule's id"},
        {{"frobnicate"}, "unknown rules command: frobnicate"},
    };
    for (const auto& [arguments, why] : refused) {
        std::vector<std::string> line{"rules"};
        line.insert(line.end(), arguments.begin(), arguments.end());
        const auto run = owlstay(line);
        EXPECT_EQ(run.status, 2) << arguments[0];
        EXPECT_NE(run.err.find(why), std::string::npos) << run.err;
    }
    const auto missing = owlstay({"rules", "remove", "nope"});
    // The request is well formed and merely finds no such rule, so the status is 1 and not the 2
    // of the refusals above.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "owlstay: no rule nope (owlstay rules lists them)\n");
    EXPECT_EQ(appRules().rules.size(), 1u);

    // A stored list the app could not read either: said, and its good rules kept.
    {
        PlistPreferences preferences(root / "home/.config/Owlstay");
        // Stored directly, past the command's own checks, because rules add would refuse an hours
        // rule without times. This replaces the power rule added at the start.
        ASSERT_FALSE(
            Prefs::setRules(preferences, R"([{"id":"a","kind":"power"},{"id":"b","kind":"hours"}])"));
    }
    const auto listed = owlstay({"rules"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.err.find("owlstay: rules: skipped, rule b: an hours rule needs from and to"),
              std::string::npos)
        << listed.err;
    EXPECT_NE(listed.out.find("while on external power"), std::string::npos);
    // A change keeps what could not be read as it stood; a stored text that is no list is never
    // replaced by a change.
    ASSERT_EQ(owlstay({"rules", "add", "display"}).status, 0);
    {
        PlistPreferences preferences(root / "home/.config/Owlstay");
        // The add rewrote the whole list, yet rule b is found with its exact text. Dropping
        // entries that fail to parse would lose a user's rule on the next unrelated change.
        EXPECT_NE(Prefs::rules(preferences).find(R"({"id":"b","kind":"hours"})"), std::string::npos);
        ASSERT_FALSE(Prefs::setRules(preferences, "not json"));
    }
    const auto notList = owlstay({"rules", "add", "power"});
    EXPECT_EQ(notList.status, 1);
    EXPECT_NE(notList.err.find("are not a JSON list, so nothing is changed"), std::string::npos)
        << notList.err;
    PlistPreferences preferences(root / "home/.config/Owlstay");
    EXPECT_EQ(Prefs::rules(preferences), "not json");
}

// Agents adding rules at once: each change reads and writes the list under a lock, so none is lost.
TEST_F(OwlstaySettings, RulesAddedAtOnceAreAllKept) {
    // ChildProcess is used because owlstay() waits for its run to end and shares one stdout file.
    // Here all twelve are started before the first wait, so they can overlap.
    std::vector<std::unique_ptr<test::ChildProcess>> runs;
    for (int i = 0; i < 12; ++i) {
        runs.push_back(std::make_unique<test::ChildProcess>(
            OWL_COMMAND, std::vector<std::string>{"rules", "add", "program", "job" + std::to_string(i)},
            env()));
    }
    for (auto& run : runs) {
        EXPECT_EQ(run->wait(std::chrono::seconds(30)), 0);
    }
    // The names job0 to job11 differ, so no id clashes. If two runs read the same old list, the
    // later write would drop the other's rule and the count would fall below 12.
    EXPECT_EQ(appRules().rules.size(), 12u);
}

} // namespace
} // namespace owl
