/*
 * Checks how rules travel from stored JSON to a decision: ruleFromJson yields either a Rule or a
 * string saying what is wrong, needsOf says which facts to gather, ruleHolds tests a rule against
 * those facts, and ruleAction turns the result into a step for the rule's hold. The helper
 * stored() feeds JSON text to several of the tests. RuleMemory is the state that ruleAction and
 * overrule share, so the tests that reuse one memory depend on the order of their calls. The last
 * test follows a Hold that belongs to a rule through JSON and up to its end.
 */
#include "logic/Rules.h"
#include "logic/HoldJson.h"
#include "logic/Holds.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

using json = nlohmann::json;

// ADD_FAILURE marks the test failed without stopping it, so a refused text still returns a default
// Rule and the caller goes on with that. ASSERT macros can't be used here, since they need a
// function returning void.
Rule stored(const char* text) {
    auto parsed = ruleFromJson(json::parse(text));
    if (const auto* why = std::get_if<std::string>(&parsed)) {
        ADD_FAILURE() << text << ": " << *why;
        return {};
    }
    return std::get<Rule>(parsed);
}

// Besides the wording, the cases pin what reading normalises: "8:00" comes back as 08:00, 24:00 is
// a valid end, and leaving out the days means every day.
TEST(Rules, EachKindReadsBackAsWrittenAndSaysWhatItWaitsFor) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"id":"a","kind":"program","pattern":"rsync"})", "while rsync runs"},
        {R"({"id":"b","kind":"power"})", "while on external power"},
        {R"({"id":"c","kind":"hours","from":"09:00","to":"17:30","days":["mon","tue","wed","thu","fri"]})",
         "from 09:00 to 17:30 on Mon\u2013Fri"},
        {R"({"id":"d","kind":"hours","from":"8:00","to":"24:00","days":["sat","sun"]})",
         "from 08:00 to 24:00 on Sat, Sun"},
        {R"({"id":"e","kind":"hours","from":"00:00","to":"01:00"})", "from 00:00 to 01:00 on every day"},
        {R"({"id":"f","kind":"display"})", "while an external display is connected"},
        {R"({"id":"g","kind":"media","remote":true,"quiet":60})",
         "while media plays, here or on another device"},
    };
    for (const auto& [text, said] : cases) {
        const Rule rule = stored(text);
        EXPECT_EQ(ruleText(rule), said) << text;
        // Compares whole rules, not their texts, so a field that toJson drops or alters shows up
        // here even when ruleText doesn't mention it, such as the media rule's quiet time of 60.
        EXPECT_EQ(stored(toJson(rule).dump().c_str()), rule) << text;
    }
    EXPECT_EQ(stored(R"({"id":"g","kind":"media","quiet":60})").quiet, 60);
    EXPECT_EQ(stored(R"({"id":"a","kind":"power"})").quiet, 600) << "the sessions' quiet time by default";
}

TEST(Rules, BadRulesAreRefusedSayingWhatIsWrong) {
    // The second column is only a fragment of the message, looked up with find, so the wording
    // around it may change freely.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"id":"a","kind":"program","pattern":"  "})", "needs the program's name or a pattern"},
        {R"({"id":"a","kind":"program"})", "needs the program's name or a pattern"},
        {R"({"id":"a","kind":"hours","from":"17:00","to":"09:00"})", "ends before it starts"},
        {R"({"id":"a","kind":"hours","from":"09:00","to":"09:00"})", "ends before it starts"},
        {R"({"id":"a","kind":"hours","from":"9","to":"17:00"})", "is no time window"},
        {R"({"id":"a","kind":"hours","from":"09:60","to":"17:00"})", "is no time window"},
        {R"({"id":"a","kind":"hours","from":"09:00","to":"17:00","days":["mon","funday"]})",
         "unknown weekday \"funday\""},
        {R"({"id":"a","kind":"hours","from":"09:00","to":"17:00","days":[]})", "days is a list"},
        {R"({"id":"a","kind":"weather"})", "unknown kind"},
        {R"({"id":"../x","kind":"power"})", "needs an id"},
        {R"({"kind":"power"})", "needs an id"},
        {R"({"id":"a","kind":"power","quiet":-1})", "quiet time"},
        {R"({"id":"a","kind":"power","quiet":1e300})", "quiet time"},
        {R"({"id":"a","kind":"power","quiet":"10m"})", "quiet time"},
        {R"([1])", "is an object"},
    };
    // Each text is valid JSON, so json::parse doesn't throw and the refusal has to come from
    // ruleFromJson.
    for (const auto& [text, why] : cases) {
        const auto parsed = ruleFromJson(json::parse(text));
        // Must be an ASSERT: std::get below would throw if the rule had been accepted.
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
        EXPECT_NE(std::get<std::string>(parsed).find(why), std::string::npos)
            << std::get<std::string>(parsed);
    }
}

TEST(Rules, TheStoredListKeepsEveryGoodRuleAndNamesEachBadOne) {
    // The two literals join into one list of four entries: a good "a", a "b" with an empty
    // pattern, a second "a" and a good "c". Two are kept and two refused; of the two with id "a",
    // the earlier wins.
    const RulesRead read =
        parseRules(R"([{"id":"a","kind":"power"},{"id":"b","kind":"program","pattern":""},)"
                   R"({"id":"a","kind":"display"},{"id":"c","kind":"display"}])");
    ASSERT_EQ(read.rules.size(), 2u);
    EXPECT_EQ(read.rules[0].id, "a");
    EXPECT_EQ(read.rules[1].id, "c");
    ASSERT_EQ(read.problems.size(), 2u);
    // Problems come in list order, so the empty pattern is at index 0 and the duplicate id at
    // index 1.
    EXPECT_NE(read.problems[1].find("a second rule with that id"), std::string::npos);
    EXPECT_EQ(parseRules(rulesText(read.rules)).rules, read.rules);
    // Written back with what was refused as it stood: a change never loses an entry.
    const std::string back = rulesText(read.rules, read.refused);
    EXPECT_NE(back.find(R"({"id":"b","kind":"program","pattern":""})"), std::string::npos) << back;
    // Refused entries are written back unmended, so reading the result refuses two again.
    EXPECT_EQ(parseRules(back).refused.size(), 2u);
    EXPECT_TRUE(parseRules("{\"id\":1}").notAList);
    // An empty text counts as an empty list, not as a broken one: it reports no problem, while an
    // object does.
    EXPECT_EQ(parseRules("").problems, std::vector<std::string>{});
    EXPECT_EQ(parseRules("{\"id\":1}").problems, std::vector<std::string>{"the rules are not a JSON list"});
}

TEST(Rules, DaysAndWindowsAsTyped) {
    // Bit 0 is Sunday and bit 6 Saturday. mon-fri is bits 1 to 5, 0x3e. A range may wrap past
    // Saturday: fri-mon is bits 5, 6, 0 and 1, so 0x20 + 0x40 + 0x01 + 0x02 = 0x63.
    const std::pair<const char*, std::uint8_t> days[] = {
        {"mon-fri", 0x3e}, {"weekdays", 0x3e}, {"Sat,Sun", 0x41},   {"weekend", 0x41},
        {"fri-mon", 0x63}, {"daily", 0x7f},    {"wednesday", 0x08},
    };
    for (const auto& [text, bits] : days) {
        const auto parsed = parseDays(text);
        ASSERT_TRUE(std::holds_alternative<std::uint8_t>(parsed)) << text;
        EXPECT_EQ(std::get<std::uint8_t>(parsed), bits) << text;
    }
    EXPECT_EQ(std::get<std::string>(parseDays("mon-fry")),
              "unknown weekday \"fry\"; use mon, tue, wed, thu, fri, sat, sun");
    // The text starts with Monday and puts Sunday last, although Sunday is the lowest bit. 0x1c is
    // bits 2 to 4, a single run, and is shortened with a dash.
    EXPECT_EQ(daysText(0x63), "Mon, Fri, Sat, Sun");
    EXPECT_EQ(daysText(0x1c), "Tue\u2013Thu");
    // Minutes since midnight: 9 * 60 = 540 and 17 * 60 = 1020.
    const std::pair<int, int> window{540, 1020};
    using Window = std::pair<int, int>;
    EXPECT_EQ(std::get<Window>(parseWindow("09:00-17:00")), window);
    // A window can't cross midnight: 22:00 is minute 1320 and 06:00 is minute 360, so it would end
    // before it starts.
    EXPECT_TRUE(std::holds_alternative<std::string>(parseWindow("22:00-06:00")));
}

TEST(Rules, EachConditionAgainstItsFacts) {
    RuleFacts facts;
    facts.processes = std::make_shared<const std::vector<ProcessSeen>>(std::vector<ProcessSeen>{
        {"rsync", "rsync", "rsync -a src/ host:dst/"},
        {"python3", "python3", "python3 train.py --epochs 3"},
        {"a-very-long-pro", "", ""}, // a kernel thread's cut name
    });
    facts.externalPower = true;
    facts.externalDisplay = false;
    facts.weekday = 1; // Monday
    // Minute 540 sits on two boundaries in the cases below: the start of 09:00 to 17:00, which
    // counts as inside, and the end of 08:00 to 09:00, which doesn't.
    facts.minuteOfDay = 9 * 60;
    facts.players = std::vector<PlayerSeen>{{"org.mpris.MediaPlayer2.kdeconnect.mpris_1", true, true},
                                            {"org.mpris.MediaPlayer2.vlc", false, false}};
    // A pattern must match the whole name, so "rsyn" misses rsync. With command_line it must match
    // the whole command line, hence the stars around train.py. A process name cut to 15 characters
    // still matches the longer pattern "a-very-long-program".
    const std::pair<const char*, bool> cases[] = {
        {R"({"id":"a","kind":"program","pattern":"rsync"})", true},
        {R"({"id":"a","kind":"program","pattern":"rsyn"})", false},
        {R"({"id":"a","kind":"program","pattern":"train.py"})", false},
        {R"({"id":"a","kind":"program","pattern":"*train.py*","command_line":true})", true},
        {R"({"id":"a","kind":"program","pattern":"train.py","command_line":true})", false},
        {R"({"id":"a","kind":"program","pattern":"a-very-long-program"})", true},
        {R"({"id":"a","kind":"power"})", true},
        {R"({"id":"a","kind":"display"})", false},
        {R"({"id":"a","kind":"hours","from":"09:00","to":"17:00","days":["mon"]})", true},
        {R"({"id":"a","kind":"hours","from":"08:00","to":"09:00","days":["mon"]})", false},
        {R"({"id":"a","kind":"hours","from":"09:00","to":"17:00","days":["tue"]})", false},
        {R"({"id":"a","kind":"media"})", false},
        {R"({"id":"a","kind":"media","remote":true})", true},
    };
    for (const auto& [text, holds] : cases) {
        EXPECT_EQ(ruleHolds(stored(text), facts), holds) << text;
    }
    // Facts that could not be read hold nothing.
    EXPECT_FALSE(ruleHolds(stored(R"({"id":"a","kind":"program","pattern":"rsync"})"), RuleFacts{}));
    EXPECT_FALSE(ruleHolds(stored(R"({"id":"a","kind":"power"})"), RuleFacts{}));
    EXPECT_FALSE(ruleHolds(stored(R"({"id":"a","kind":"media","remote":true})"), RuleFacts{}));
}

TEST(Rules, OnlyTheSlowFactsAnEnabledRuleNeedsAreGathered) {
    Rule program = stored(R"({"id":"a","kind":"program","pattern":"make"})");
    const Rule media = stored(R"({"id":"b","kind":"media"})");
    const Rule power = stored(R"({"id":"c","kind":"power"})");
    EXPECT_FALSE(needsOf({}).any);
    // The power rule sets only "any"; the process list is asked for because of the program rule.
    const RuleNeeds some = needsOf({program, power});
    EXPECT_TRUE(some.any && some.processes && !some.players);
    // The earlier call got its own copy of the rule, so switching it off affects only the next
    // one.
    program.enabled = false;
    const RuleNeeds fewer = needsOf({program, media});
    EXPECT_TRUE(fewer.any && !fewer.processes && fewer.players);
}

// The guards stay in charge: a rule overruled waits until its condition was false; a rule never
// switches on where a guard would end it straight away, and says so once per stretch.
TEST(Rules, TheGuardsComeBeforeTheRule) {
    using A = RuleAction;
    using H = RuleHoldState;
    struct Step {
        bool overruled;
        bool conditionTrue;
        H hold;
        bool guardRefuses;
        A action;
        bool overruledAfter;
    };
    // The columns follow Step: overruled, condition, state of the hold, whether a guard refuses,
    // then the expected action and the overruled flag afterwards.
    const Step steps[] = {
        {false, true, H::none, false, A::hold, false},
        {false, true, H::holding, false, A::nothing, false},
        {false, true, H::quiet, false, A::reopen, false},
        {false, false, H::holding, false, A::release, false},
        {false, false, H::quiet, false, A::nothing, false},
        {false, false, H::none, false, A::nothing, false},
        {false, true, H::none, true, A::refuse, false},
        {false, true, H::quiet, true, A::refuse, false},
        {false, true, H::holding, true, A::nothing, false}, // awake already: the guard judges it
        {true, true, H::none, false, A::nothing, true},
        {true, true, H::quiet, false, A::nothing, true},
        {true, false, H::none, false, A::nothing, false},
        {true, false, H::holding, false, A::release, false},
    };
    for (const Step& step : steps) {
        // The third value tells whether the hold was seen holding before this call. It is false in
        // the quiet rows, which therefore give reopen; had it been true, the quiet hold would
        // count as released by someone else, as in the "taken" sequence below.
        RuleMemory memory{step.overruled, false, step.hold == H::holding, step.conditionTrue};
        EXPECT_EQ(ruleAction(memory, step.conditionTrue, step.hold, step.guardRefuses), step.action)
            << step.overruled << step.conditionTrue << static_cast<int>(step.hold) << step.guardRefuses;
        // ruleAction changes the memory it is given, so the flag is checked after the call. It
        // clears once the condition is false.
        EXPECT_EQ(memory.overruled, step.overruledAfter);
    }
    // Overruled, then false and true again: it holds.
    RuleMemory memory{true, false};
    EXPECT_EQ(ruleAction(memory, true, H::none, false), A::nothing);
    // This call looks idle but clears the overruled flag; without it the next call would still
    // answer nothing.
    EXPECT_EQ(ruleAction(memory, false, H::none, false), A::nothing);
    EXPECT_EQ(ruleAction(memory, true, H::none, false), A::hold);
    // Its hold released or removed by someone else (owlstay off) while the condition holds: overruled,
    // never written again until the condition was false.
    RuleMemory taken;
    EXPECT_EQ(ruleAction(taken, true, H::none, false), A::hold);
    EXPECT_EQ(ruleAction(taken, true, H::holding, false), A::nothing);
    // The same condition and hold state gave reopen in the table. Here the call before saw the
    // hold holding, so finding it quiet sets overruled instead.
    EXPECT_EQ(ruleAction(taken, true, H::quiet, false), A::nothing);
    EXPECT_TRUE(taken.overruled);
    EXPECT_EQ(ruleAction(taken, true, H::none, false), A::nothing);
    EXPECT_EQ(ruleAction(taken, false, H::none, false), A::nothing);
    EXPECT_EQ(ruleAction(taken, true, H::none, false), A::hold);
    // Ended by a guard while it held, or while its condition held: overruled; a false one is not.
    RuleMemory ended;
    EXPECT_EQ(ruleAction(ended, true, H::none, false), A::hold);
    // The last condition seen was true, so this sticks, even though no call has seen the hold as
    // holding yet.
    overrule(ended);
    EXPECT_EQ(ruleAction(ended, true, H::none, false), A::nothing);
    RuleMemory idle;
    EXPECT_EQ(ruleAction(idle, false, H::none, false), A::nothing);
    // Has no effect, because the last condition seen was false; the next true one may hold at
    // once.
    overrule(idle);
    EXPECT_EQ(ruleAction(idle, true, H::none, false), A::hold);
    // A refusal is said once while the condition stays true, and again after it was false.
    RuleMemory refused;
    EXPECT_EQ(ruleAction(refused, true, H::none, true), A::refuse);
    EXPECT_EQ(ruleAction(refused, true, H::none, true), A::nothing);
    // Having refused doesn't overrule the rule: the condition never went false, yet it holds as
    // soon as the guard allows it.
    EXPECT_EQ(ruleAction(refused, true, H::none, false), A::hold) << "once the guard would let it";
    EXPECT_EQ(ruleAction(refused, false, H::none, true), A::nothing);
    EXPECT_EQ(ruleAction(refused, true, H::none, true), A::refuse);
}

TEST(Rules, ARuleHoldKeepsItsRuleAndItsOwnQuietTime) {
    Hold hold;
    hold.id = "rule-a";
    hold.name = "while rsync runs";
    hold.since = 100;
    hold.rule = "a";
    hold.quiet = 60;
    hold.released = 1000;
    const auto back = holdFromJson(toJson(hold));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, hold);
    EXPECT_EQ(
        compactJson(toJson(hold)),
        R"({"id":"rule-a","name":"while rsync runs","quiet":60,"released":1000,"rule":"a","since":100})");
    // A released hold ends at its release plus its own quiet time: 1000 + 60 = 1060.
    EXPECT_EQ(holdEnd(hold), 1060);
    // One second before the end it is alive, and at 1060 exactly it has ended. The callback
    // answers true throughout, so only the quiet time can end the hold.
    EXPECT_EQ(splitHolds({hold}, 1059, [](auto) { return true; }).alive.size(), 1u);
    const HoldSplit ended = splitHolds({hold}, 1060, [](auto) { return true; });
    ASSERT_EQ(ended.ended.size(), 1u);
    EXPECT_EQ(ended.ended[0].reason, "quiet for 1 minute");
    // A quiet time of the wrong kind or out of range counts as the sessions' own.
    for (const char* text : {R"({"id":"x","since":1,"quiet":-5})", R"({"id":"x","since":1,"quiet":"1m"})"}) {
        EXPECT_EQ(holdFromJsonText(text)->quiet, std::nullopt) << text;
    }
    // Too large a number is cut to 86400 seconds, one day, not dropped like the negative or text
    // values above.
    EXPECT_EQ(holdFromJsonText(R"({"id":"x","since":1,"quiet":1e12})")->quiet, 86400);
}

} // namespace
} // namespace owl
