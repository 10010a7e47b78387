// Rules that keep awake by themselves: a hold of their own while their condition holds, the guards,
// the timer and the user over them, and nothing read that no rule needs.
#include "agent/Events.h"
#include "base/Translation.h"
#include "tests/app/ControllerFixture.h"
#include "tests/support/Language.h"
#include "ui/MenuBar.h"

#include <nlohmann/json.hpp>

namespace owl::test {
namespace {

using Lines = std::vector<std::string>;

class ControllerRules : public ControllerFixture {
protected:
    void rules(const std::string& text) { ASSERT_FALSE(Prefs::setRules(prefs(), text)); }
    nlohmann::json status() const { return nlohmann::json::parse(readFile(files().status)); }
    std::vector<std::string> ruleLines() {
        std::vector<std::string> lines;
        for (const std::string& line : takeLog()) {
            if ((line.starts_with("rule") && line.find("disablesleep") == std::string::npos) ||
                line.find("turning off") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

constexpr const char* rsyncRule = R"([{"id":"sync","kind":"program","pattern":"rsync","quiet":60}])";

// The menu says a rule in the user's language; its hold file, the status and the log keep English.
TEST_F(ControllerRules, TheMenuSaysTheRuleInTheUsersLanguageAndTheFilesInEnglish) {
    test::Language language("de", OWL_LOCALE_DIR);
    const std::string german = fill(tr("while %s runs"), {"rsync"});
    const std::string germanTitle = fill(tr("While %s runs"), {"rsync"});
    ASSERT_NE(german, "while rsync runs") << "no German catalogue in " << OWL_LOCALE_DIR;
    rules(rsyncRule);
    launch();
    takeLog();
    processes.run("rsync");
    poll();
    poll();
    const std::string menu = controller->menuBar()->menuText();
    language.backToEnglish();
    EXPECT_NE(menu.find(german), std::string::npos) << menu;
    EXPECT_NE(menu.find(germanTitle), std::string::npos) << "the rule's choice: " << menu;
    EXPECT_EQ(menu.find("while rsync runs"), std::string::npos) << menu;
    ASSERT_EQ(holdFiles().size(), 1u);
    EXPECT_EQ(holdFiles()[0].name, "while rsync runs");
    EXPECT_EQ(status()["holds"][0]["name"], "while rsync runs");
    EXPECT_EQ(ruleLines(), Lines{"rule: while rsync runs: holding"});
}

TEST_F(ControllerRules, AProgramHoldsWhileItRunsAndLetsGoAfterItsQuietTime) {
    rules(rsyncRule);
    launch();
    takeLog();
    processes.run("rsync");
    poll();
    EXPECT_EQ(ruleLines(), Lines{"rule: while rsync runs: holding"});
    EXPECT_EQ(takeCalls(), Lines{"sudo 1 rule"});
    EXPECT_EQ(controller->awake(), true);
    ASSERT_EQ(holdFiles().size(), 1u);
    EXPECT_EQ(holdFiles()[0].rule, "sync");
    EXPECT_EQ(holdFiles()[0].name, "while rsync runs");
    EXPECT_EQ(Prefs::enabledMarker(prefs())->via, "cli") << "it ends with the last hold, as a session's";
    poll();
    EXPECT_EQ(status()["holds"][0]["rule"], "sync");
    EXPECT_NE(controller->menuBar()->menuText().find("Held by rule: while rsync runs"), std::string::npos)
        << controller->menuBar()->menuText();

    processes.stop("rsync");
    poll();
    EXPECT_EQ(ruleLines(), Lines{"rule: while rsync runs: released"});
    EXPECT_EQ(controller->awake(), true) << "its quiet time first";
    // Back within the quiet time: the same hold holds again.
    pass(30);
    processes.run("rsync");
    poll();
    EXPECT_EQ(ruleLines(), Lines{"rule: while rsync runs: holding again"});
    processes.stop("rsync");
    poll();
    // Back at the very poll its quiet time ends: a new hold in the old one's file, which stays.
    fake.clock.advance(60);
    processes.run("rsync");
    poll();
    ASSERT_EQ(holdFiles().size(), 1u);
    EXPECT_FALSE(holdFiles()[0].released);
    pass(10);
    EXPECT_EQ(holdFiles().size(), 1u);
    EXPECT_EQ(controller->awake(), true);
    processes.stop("rsync");
    poll();
    takeLog();
    pass(65);
    EXPECT_EQ(controller->awake(), false);
    EXPECT_TRUE(logged("hold released: while rsync runs, quiet for 1 minute"));
    EXPECT_TRUE(holdFiles().empty());
    const std::string events = readFile(files().support + "/events.jsonl");
    EXPECT_NE(events.find(R"("reason":"sessions")"), std::string::npos) << events;
}

// A guard ends keeping awake over any rule; the rule then waits until its condition was false, and it
// never switches on where a guard would end it straight away.
TEST_F(ControllerRules, TheGuardsOverruleARule) {
    rules(rsyncRule);
    fake.power.battery(50, true);
    launch();
    processes.run("rsync");
    poll();
    ASSERT_EQ(controller->awake(), true);
    pass(5);
    takeLog();
    takeCalls();
    takeNotices();

    fake.power.battery(15, true);
    poll();
    EXPECT_EQ(ruleLines(), Lines{"battery: turning off (15% on battery)"});
    EXPECT_EQ(controller->awake(), false);
    const std::string events = readFile(files().support + "/events.jsonl");
    EXPECT_NE(events.find(R"("holds":[{"id":"rule-sync","name":"while rsync runs","rule":"sync"}])"),
              std::string::npos)
        << events;
    for (int i = 0; i < 3; ++i) {
        poll();
    }
    EXPECT_EQ(ruleLines(), Lines{}) << "overruled: rsync still runs, the rule waits";
    EXPECT_TRUE(holdFiles().empty());
    takeCalls();
    takeNotices();

    // rsync ends and starts again while the battery is low: the pre-check refuses, once.
    processes.stop("rsync");
    poll();
    processes.run("rsync");
    poll();
    poll();
    EXPECT_EQ(ruleLines(), Lines{"rule: while rsync runs: not switching on, the battery guard would turn it "
                                 "straight off"});
    EXPECT_EQ(takeCalls(), Lines{});
    EXPECT_EQ(takeNotices(), Lines{}) << "a rule is refused quietly";

    // Plugged in: the guard lets it, and the rule holds.
    fake.power.battery(16, false);
    poll();
    EXPECT_EQ(ruleLines(), Lines{"rule: while rsync runs: holding"});
    EXPECT_EQ(controller->awake(), true);
}

// Switched off by hand, or the rule's hold released with owlstay off: the rule does not fight the user;
// it holds again once its condition was false, or when the user switches on by hand.
TEST_F(ControllerRules, TheUserOverrulesARule) {
    rules(rsyncRule);
    launch();
    processes.run("rsync");
    poll();
    ASSERT_EQ(controller->awake(), true);
    pass(5);
    controller->toggle("menu");
    settle();
    pass(10);
    EXPECT_EQ(controller->awake(), false);
    EXPECT_TRUE(holdFiles().empty());

    switchOn();
    poll();
    ASSERT_EQ(holdFiles().size(), 1u) << "switched on by hand, the rule holds again";
    takeLog();

    // The hold removed by someone else while rsync runs: never written again while it runs.
    Holds::removeAll(files().holds);
    pass(10);
    EXPECT_TRUE(holdFiles().empty());
    processes.stop("rsync");
    poll();
    processes.run("rsync");
    poll();
    EXPECT_EQ(holdFiles().size(), 1u);
}

TEST_F(ControllerRules, ARuleSwitchedOffLetsGoAtOnceAndBadRulesAreSaidOnce) {
    rules(rsyncRule);
    launch();
    processes.run("rsync");
    poll();
    ASSERT_EQ(holdFiles().size(), 1u);
    takeLog();
    rules(R"([{"id":"sync","kind":"program","pattern":"rsync","enabled":false},)"
          R"({"id":"late","kind":"hours","from":"17:00","to":"09:00"}])");
    poll();
    poll();
    EXPECT_EQ(ruleLines(),
              (Lines{"rules: skipped, rule late: the window 17:00-09:00 ends before it starts; a "
                     "window ends later the same day",
                     "rule: while rsync runs: released, the rule is off", "sessions: turning off"}));
    EXPECT_TRUE(holdFiles().empty());
    EXPECT_EQ(controller->awake(), false) << "the sessions ended with the last hold";
}

// Each kind against the facts the controller hands it: the power source, the display, the clock,
// the players.
TEST_F(ControllerRules, EachKindHoldsOnItsOwnFacts) {
    rules(
        R"([{"id":"ac","kind":"power"},{"id":"screen","kind":"display"},)"
        R"({"id":"work","kind":"hours","from":"09:00","to":"17:00","days":["mon","tue","wed","thu","fri"]},)"
        R"({"id":"music","kind":"media"}])");
    fake.power.battery(70, true);
    // Monday 2025-06-16, 08:59 UTC, as the fake local time reads it.
    fake.clock.wall = 1'750'064'340.0;
    launch();
    EXPECT_TRUE(holdFiles().empty());
    const auto held = [&] {
        std::vector<std::string> ids;
        for (const Hold& hold : holdFiles()) {
            ids.push_back(*hold.rule);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    fake.power.battery(70, false);
    fake.power.displayList = std::vector<Display>{{1, true}, {2, false}};
    players.seen = std::vector<PlayerSeen>{{"org.mpris.MediaPlayer2.kdeconnect.mpris_1", true, true}};
    pass(61);
    EXPECT_EQ(held(), (Lines{"ac", "screen", "work"})) << "a phone's player is left out";
    players.seen->push_back({"org.mpris.MediaPlayer2.vlc", true, false});
    poll();
    EXPECT_EQ(held(), (Lines{"ac", "music", "screen", "work"}));
}

// The menu lists the rules, ticks the enabled ones and marks the one holding; a tick switches a rule
// on or off in the preferences, and switched on by hand it may hold at once.
TEST_F(ControllerRules, TheMenuListsTheRulesAndSwitchesThem) {
    rules(R"([{"id":"sync","kind":"program","pattern":"rsync"},{"id":"ac","kind":"power","enabled":false}])");
    launch();
    processes.run("rsync");
    poll();
    EXPECT_EQ(controller->menuChoices().rules,
              (std::vector<RuleChoice>{{"sync", "While rsync runs", true, true},
                                       {"ac", "While on external power", false, false}}));
    controller->setRuleEnabled("ac", true);
    settle();
    EXPECT_TRUE(parseRules(Prefs::rules(prefs())).rules[1].enabled);
    EXPECT_TRUE(logged("rule: while on external power: switched on from the menu"));
    EXPECT_EQ(holdFiles().size(), 2u);
    controller->setRuleEnabled("sync", false);
    settle();
    EXPECT_EQ(holdFiles().size(), 1u) << "its hold goes at once";
    takeLog();
    controller->editRules();
    EXPECT_EQ(takeLog(), Lines{"rules: no window to edit them here; 'owlstay rules' lists and changes them"});
}

// Where only the password prompt could switch on, a rule never opens it: a notice says so, the hold
// goes and the rule waits until its condition was false.
TEST_F(ControllerRules, ARuleNeverOpensThePasswordPrompt) {
    rules(rsyncRule);
    machine.ruleWorks = false;
    launch();
    takeCalls();
    takeNotices();
    processes.run("rsync");
    poll();
    EXPECT_EQ(takeCalls(), Lines{"sudo 1 rule"}) << "no admin prompt";
    EXPECT_EQ(takeNotices(), Lines{"Not staying awake | A rule can’t keep this computer awake here without a "
                                   "password. Switch on by hand, or run setup."});
    EXPECT_TRUE(logged("rule: switching on would need the password prompt, which a rule never opens; nothing "
                       "changed"));
    pass(30);
    EXPECT_EQ(takeCalls(), Lines{}) << "never tried again while rsync runs";
    EXPECT_TRUE(holdFiles().empty());
    EXPECT_EQ(controller->awake(), false);
}

TEST_F(ControllerRules, NothingIsReadThatNoRuleNeeds) {
    launch();
    pass(30);
    EXPECT_EQ(processes.scans, 0);
    EXPECT_EQ(players.asked, 0);
    rules(R"([{"id":"ac","kind":"power"}])");
    pass(30);
    EXPECT_EQ(processes.scans, 0);
    EXPECT_EQ(players.asked, 0);
    rules(R"([{"id":"make","kind":"program","pattern":"make"},{"id":"ac","kind":"power"}])");
    poll();
    EXPECT_GE(processes.scans, 1) << "a poll gathers again at once for a rule it did not read for";
    const int before = processes.scans;
    pass(10);
    EXPECT_EQ(processes.scans, before + 2) << "once a poll";
    EXPECT_EQ(players.asked, 0);
}

} // namespace
} // namespace owl::test
