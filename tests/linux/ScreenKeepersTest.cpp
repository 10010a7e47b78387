// Which way keeps the screen on: the first that takes, in order, with the X screensaver alongside.
#include "linux/ScreenKeepers.h"
#include "tests/support/FakeScreenWay.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

using Calls = std::vector<std::string>;

// The first list is the chain, tried in order until one way takes; the second is taken alongside
// it. The keepers get pointers to the fakes, so the fakes are declared first and outlive them.
struct Ways {
    test::FakeScreenWay portal{"the portal"};
    test::FakeScreenWay saver{"the screensaver service"};
    test::FakeScreenWay logind{"logind"};
    test::FakeScreenWay x{"the X screensaver"};
    ScreenKeepers keepers{{&portal, &saver, &logind}, {&x}};
};

TEST(ScreenKeepers, TheFirstWayThatTakesKeepsTheScreenOnAndTheLogSaysWhichOrWhyNone) {
    // Which ways refuse, the calls each should then have seen, and the log line that should
    // result.
    struct Case {
        bool portalRefuses, saverRefuses, logindRefuses;
        Calls portal, saver, logind;
        const char* line;
    };
    // In the second row the portal refuses, so the portal and the screensaver service each see one
    // take and logind sees none. In the last row all three are asked, and the log gives each one's
    // reason in the order of asking.
    const Case cases[] = {
        {false, false, false, {"take"}, {}, {}, "screen: kept on while awake through the portal"},
        {true,
         false,
         false,
         {"take"},
         {"take"},
         {},
         "screen: kept on while awake through the screensaver service"},
        {true, true, false, {"take"}, {"take"}, {"take"}, "screen: kept on while awake through logind"},
        {true,
         true,
         true,
         {"take"},
         {"take"},
         {"take"},
         "screen: couldn't keep the screen on (the portal: no portal; the screensaver service: no portal; "
         "logind: "
         "no portal), it may dim and turn off"},
    };
    for (const Case& c : cases) {
        test::LogRecorder log;
        Ways ways;
        for (auto [way, refuses] :
             {std::pair{&ways.portal, c.portalRefuses}, std::pair{&ways.saver, c.saverRefuses},
              std::pair{&ways.logind, c.logindRefuses}}) {
            if (refuses) {
                way->refusal = "no portal";
            }
        }
        const bool allRefuse = c.portalRefuses && c.saverRefuses && c.logindRefuses;
        // The result speaks for the chain alone. In the last row it is false although the X
        // screensaver took, while keepingOn below counts that one too and stays true.
        EXPECT_EQ(ways.keepers.keepOn(true), !allRefuse);
        EXPECT_EQ(ways.portal.calls, c.portal);
        EXPECT_EQ(ways.saver.calls, c.saver);
        EXPECT_EQ(ways.logind.calls, c.logind);
        EXPECT_EQ(ways.x.calls, Calls{"take"}) << "the X screensaver is suspended whichever way took";
        EXPECT_TRUE(log.contains(c.line)) << ::testing::PrintToString(log.lines());
        EXPECT_TRUE(ways.keepers.keepingOn()) << "the X screensaver alone still keeps it on";
    }
}

TEST(ScreenKeepers, LettingGoReleasesTheWayThatTookAndTheOneAlongsideOnlyOnce) {
    test::LogRecorder log;
    Ways ways;
    ways.portal.refusal = "no portal";
    ways.keepers.keepOn(true);
    // A repeated request while the screen is kept on must not take a second hold, which one
    // release would leave behind.
    ways.keepers.keepOn(true);
    EXPECT_EQ(ways.saver.calls, Calls{"take"}) << "asked again while kept on";
    ways.keepers.keepOn(false);
    EXPECT_EQ(ways.saver.calls, (Calls{"take", "release"}));
    EXPECT_EQ(ways.x.calls, (Calls{"take", "release"}));
    // The chain stopped at the screensaver service, so logind has nothing to release.
    EXPECT_EQ(ways.logind.calls, Calls{});
    EXPECT_FALSE(ways.keepers.keepingOn());
    EXPECT_TRUE(log.contains("screen: no longer kept on"));
    // Letting go twice releases once: the calls stay at take and release.
    ways.keepers.keepOn(false);
    EXPECT_EQ(ways.saver.calls.size(), 2U);
}

// A desktop service answers later: the chain waits for it, and one that answers after the app let go
// is released, never taken over.
TEST(ScreenKeepers, AnAnswerThatComesLateIsWaitedForAndOneAfterLettingGoIsDropped) {
    test::LogRecorder log;
    Ways ways;
    ways.portal.later = true;
    ways.portal.refusal = "UnknownMethod";
    EXPECT_TRUE(ways.keepers.keepOn(true)) << "being asked counts";
    EXPECT_EQ(ways.saver.calls, Calls{}) << "the next way waits for the first's answer";
    // The refusal arrives only now, and it is what moves the chain on to the next way.
    ways.portal.answerNow();
    EXPECT_EQ(ways.saver.calls, Calls{"take"});
    ways.keepers.keepOn(false);

    Ways late;
    late.portal.later = true;
    late.keepers.keepOn(true);
    late.keepers.keepOn(false);
    // The portal is released although it has not answered yet, since its answer could otherwise
    // leave a hold that nobody wants.
    EXPECT_EQ(late.portal.calls, (Calls{"take", "release"}));
    late.portal.answerNow(); // released: the fake, like the real ways, never answers then
    late.keepers.keepOn(true);
    // A new request starts again at the portal. The screensaver service was not asked in either
    // round, so the late answer did not move the chain.
    EXPECT_EQ(late.portal.calls, (Calls{"take", "release", "take"}));
    EXPECT_EQ(late.saver.calls, Calls{});
}

TEST(ScreenKeepers, AWayThatLostItsHoldHandsOverToTheWaysAfterIt) {
    test::LogRecorder log;
    Ways ways;
    ways.keepers.keepOn(true);
    // Both holds are gone, so the look below is true only because the screensaver service takes
    // over during it.
    ways.portal.lose();
    ways.x.lose();
    EXPECT_TRUE(ways.keepers.keepingOn());
    EXPECT_EQ(ways.saver.calls, Calls{"take"});
    EXPECT_EQ(ways.portal.calls, Calls{"take"}) << "the way that lost is not asked again at once";
    ways.saver.lose();
    // Set after the loss and still found in the log, which shows that the handover happens when
    // keepingOn looks and not at the moment of the loss.
    ways.logind.refusal = "no child";
    EXPECT_FALSE(ways.keepers.keepingOn());
    EXPECT_TRUE(log.contains("screen: couldn't keep the screen on (the screensaver service: lost its hold; "
                             "logind: no child), it may dim and turn off"))
        << ::testing::PrintToString(log.lines());
    // A second look after every way has failed: the answer stays false and logind is not asked
    // again.
    EXPECT_FALSE(ways.keepers.keepingOn());
    EXPECT_EQ(ways.logind.calls, Calls{"take"}) << "no way is asked again at every look once all failed";
}

} // namespace
} // namespace owl
