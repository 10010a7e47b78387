/*
 * Checks the decision functions of the readings logic, mostly with tables of cases that one loop
 * runs and compares. The functions take the current time as an argument or a field, so bounds can
 * be tested to a fraction of a second without waiting. The rows for the turn-off reasons start
 * from an awake Reading and change just the fields they are about, so a result can be traced to
 * those fields. Other tables cover the start times carried from one poll to the next, the marker
 * that tells who switched sleep off, and the timer shown as picked.
 */
#include "logic/Readings.h"

#include <gtest/gtest.h>

#include <optional>

namespace owl {
namespace {

// One fixed instant in seconds that the rows count from. It is large enough that now - 7200, the
// oldest time used here, stays positive.
constexpr double now = 1'000'000;

Reading awake() {
    Reading reading;
    reading.awake = true;
    reading.now = now;
    return reading;
}

// Takes the change as a callable so that a whole reading fits into one table row as an expression.
template <typename Change>
Reading awakeWith(Change change) {
    Reading reading = awake();
    change(reading);
    return reading;
}

// Used where several reasons could apply at once: with the guards on, the order of the tests
// decides the result and not a guard that happens to be off.
void allGuards(Reading& r) {
    r.batteryGuard = r.heatGuard = r.unpluggedGuard = r.offlineGuard = true;
}

// The texts are spelled out as literals, so renaming one breaks this test even if enum and text
// are changed together.
TEST(TurnOffReason, TextIsTheCaseName) {
    EXPECT_EQ(reasonText(TurnOffReason::timer), "timer");
    EXPECT_EQ(reasonText(TurnOffReason::heat), "heat");
    EXPECT_EQ(reasonText(TurnOffReason::battery), "battery");
    EXPECT_EQ(reasonText(TurnOffReason::unplugged), "unplugged");
    EXPECT_EQ(reasonText(TurnOffReason::offline), "offline");
    EXPECT_EQ(reasonText(TurnOffReason::sessions), "sessions");
}

// Pins the order timer, heat, battery, unplugged, offline. Each "beats" row makes two neighbours
// in that order true at once and expects the earlier one.
TEST(TurnOffReason, TestsInOrderWithTheirBounds) {
    using R = TurnOffReason;
    const std::optional<R> none;
    struct Case {
        const char* what;
        Reading reading;
        std::optional<R> expected;
    } cases[] = {
        {"asleep ignores an old timer", awakeWith([](Reading& r) {
             // Being asleep comes before everything else: the timer ran out an hour ago and the
             // battery is at 5 % with its guard on, yet no reason is given.
             r.awake = false;
             r.awakeUntil = now - 3600;
             allGuards(r);
             r.battery = BatteryReading{true, 5};
         }),
         none},
        {"timer at its end", awakeWith([](Reading& r) { r.awakeUntil = now; }), R::timer},
        {"timer just ahead", awakeWith([](Reading& r) { r.awakeUntil = now + 0.001; }), none},
        {"hot exactly 60 s", awakeWith([](Reading& r) {
             // The heat stretch must last longer than 60 s. At exactly 60 nothing happens, at 60.5
             // the guard trips.
             r.heatGuard = true;
             r.hotSince = now - 60;
         }),
         none},
        {"hot 60.5 s", awakeWith([](Reading& r) {
             r.heatGuard = true;
             r.hotSince = now - 60.5;
         }),
         R::heat},
        {"battery at 45.0 degrees", awakeWith([](Reading& r) {
             // The temperature bound includes its own value, unlike the 60 s stretch, and it trips
             // without any hotSince.
             r.heatGuard = true;
             r.batteryTemperature = 45.0;
         }),
         R::heat},
        {"heat without its guard", awakeWith([](Reading& r) {
             // Both heat conditions are far past their bounds here, so only the missing guard can
             // keep the result empty.
             r.batteryTemperature = 50.0;
             r.hotSince = now - 600;
         }),
         none},
        {"battery floor counts", awakeWith([](Reading& r) {
             // The floor is inclusive: 20 % trips and 21 % in the next row does not.
             r.batteryGuard = true;
             r.battery = BatteryReading{true, 20};
         }),
         R::battery},
        {"above the floor", awakeWith([](Reading& r) {
             r.batteryGuard = true;
             r.battery = BatteryReading{true, 21};
         }),
         none},
        {"low on power", awakeWith([](Reading& r) {
             // The first field of BatteryReading says whether the machine runs on battery. With
             // false, even 3 % trips neither the battery nor the unplugged guard.
             r.batteryGuard = true;
             r.unpluggedGuard = true;
             r.battery = BatteryReading{false, 3};
         }),
         none},
        {"no battery reading", awakeWith([](Reading& r) {
             // A missing reading counts as no reason, so a machine without a battery is not turned
             // off by these two guards.
             r.batteryGuard = true;
             r.unpluggedGuard = true;
         }),
         none},
        {"unplugged at half", awakeWith([](Reading& r) {
             r.unpluggedGuard = true;
             r.battery = BatteryReading{true, 50};
         }),
         R::unplugged},
        {"battery beats unplugged", awakeWith([](Reading& r) {
             r.batteryGuard = true;
             r.unpluggedGuard = true;
             r.battery = BatteryReading{true, 10};
         }),
         R::battery},
        {"timer beats heat", awakeWith([](Reading& r) {
             // The timer is 1 s over and 60 degrees is past the 45 degree bound, so both reasons
             // hold and the timer is tested first.
             allGuards(r);
             r.awakeUntil = now - 1;
             r.batteryTemperature = 60;
         }),
         R::timer},
        {"heat beats battery", awakeWith([](Reading& r) {
             allGuards(r);
             r.batteryTemperature = 60;
             r.battery = BatteryReading{true, 10};
         }),
         R::heat},
        {"unplugged beats offline", awakeWith([](Reading& r) {
             // 90 % keeps the battery guard out of it, while 2000 s offline is well past 900 s.
             // Unplugged and offline therefore both hold.
             allGuards(r);
             r.battery = BatteryReading{true, 90};
             r.offlineSince = now - 2000;
         }),
         R::unplugged},
        {"offline exactly 900 s", awakeWith([](Reading& r) {
             // Strictly more than 900 s is needed: 900 gives nothing, 900.5 gives offline.
             r.offlineGuard = true;
             r.offlineSince = now - 900;
         }),
         none},
        {"offline 900.5 s", awakeWith([](Reading& r) {
             r.offlineGuard = true;
             r.offlineSince = now - 900.5;
         }),
         R::offline},
        {"offline without its guard", awakeWith([](Reading& r) { r.offlineSince = now - 5000; }), none},
        {"online", awakeWith([](Reading& r) { r.offlineGuard = true; }), none},
    };
    // EXPECT_EQ goes on after a failure, so the row's text is needed to tell which case failed.
    for (const auto& c : cases)
        EXPECT_EQ(turnOffReason(c.reading), c.expected) << c.what;
}

TEST(GuardReason, IgnoresAwakeAndTheTimer) {
    // Built without awake(), so the awake field keeps its default. The guard must still answer,
    // because it is also asked before switching on.
    Reading unplugged;
    unplugged.now = now;
    unplugged.unpluggedGuard = true;
    unplugged.battery = BatteryReading{true, 80};
    EXPECT_EQ(guardReason(unplugged), TurnOffReason::unplugged);

    // turnOffReason would answer timer for this reading. guardReason looks at the guards alone and
    // finds none.
    const Reading timerRanOut = awakeWith([](Reading& r) { r.awakeUntil = now - 10; });
    EXPECT_EQ(guardReason(timerRanOut), std::nullopt);
}

// A stretch starts at now, keeps its first start while the condition lasts, and is cleared when it
// ends. Thermal levels 2 and 3 count as hot, so now - 30 stays now - 30 and the duration can grow;
// levels 1 and 0 clear it.
TEST(RunningStretches, StartKeepAndEnd) {
    struct Case {
        std::optional<double> previous;
        int thermal;
        std::optional<double> expected;
    } hot[] = {
        {std::nullopt, 2, now},      {now - 30, 2, now - 30},     {now - 30, 3, now - 30},
        {now - 30, 1, std::nullopt}, {now - 30, 0, std::nullopt}, {std::nullopt, 1, std::nullopt},
    };
    for (const auto& c : hot)
        EXPECT_EQ(nextHotSince(c.previous, c.thermal, now), c.expected) << c.thermal;

    // An unknown online state ends the stretch just as true does, so time without an answer is not
    // counted as offline.
    struct OfflineCase {
        std::optional<double> previous;
        std::optional<bool> online;
        std::optional<double> expected;
    } offline[] = {
        {std::nullopt, false, now},
        {now - 30, false, now - 30},
        {now - 30, true, std::nullopt},
        {now - 30, std::nullopt, std::nullopt},
    };
    for (const auto& c : offline)
        EXPECT_EQ(nextOfflineSince(c.previous, c.online, now), c.expected);
}

// The first row is the one that holds; the later ones change one input each and must all give
// false.
TEST(SessionsEnded, OnlyForTheCommandWhenTheLastHoldEnds) {
    const std::vector<Hold> none;
    const std::vector<Hold> one{Hold{"a", "a", std::nullopt, 0, std::nullopt, std::nullopt}};
    EXPECT_TRUE(sessionsEnded("cli", true, none));
    EXPECT_FALSE(sessionsEnded("app", true, none));
    EXPECT_FALSE(sessionsEnded(std::nullopt, true, none));
    EXPECT_FALSE(sessionsEnded("cli", false, none));
    EXPECT_FALSE(sessionsEnded("cli", true, one));
}

// A marker lives for less than 2 s: 1.9 s old is fresh, 2.0 s is expired. One from the future,
// here by 0.5 s, is expired too, and so is a missing one. A marker without a source can still be
// fresh.
TEST(MarkerExpired, FreshMarkersSurvive) {
    struct Case {
        std::optional<EnabledMarker> marker;
        bool expected;
    } cases[] = {
        {std::nullopt, true},
        {EnabledMarker{now - 1.9, "app"}, false},
        {EnabledMarker{now, std::nullopt}, false},
        {EnabledMarker{now - 2.0, "app"}, true},
        {EnabledMarker{now + 0.5, "cli"}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(markerExpired(c.marker, now), c.expected);
}

TEST(LeftOnAtLaunch, OnlyWhatThisAppRecorded) {
    // Boot lies an hour back and the app's marker two hours back. That the app rows still give
    // true shows that boot time matters only for a cli marker: boot + 1 is left alone, boot - 1
    // counts as left on.
    const double boot = now - 3600;
    const EnabledMarker app{now - 7200, "app"};
    const EnabledMarker unrecorded{now - 60, std::nullopt};
    struct Case {
        const char* what;
        std::optional<bool> disabled;
        std::optional<EnabledMarker> marker;
        // A stored end equal to now has run out, while now + 60 is still running and gives false.
        std::optional<double> storedUntil;
        bool expected;
    } cases[] = {
        {"app without timer", true, app, std::nullopt, true},
        {"timer still running", true, app, now + 60, false},
        {"timer ran out", true, app, now, true},
        {"cli after boot", true, EnabledMarker{boot + 1, "cli"}, std::nullopt, false},
        {"cli before boot", true, EnabledMarker{boot - 1, "cli"}, std::nullopt, true},
        {"unrecorded source", true, unrecorded, std::nullopt, true},
        {"no marker", true, std::nullopt, std::nullopt, false},
        {"sleep normal", false, app, std::nullopt, false},
        {"setting unknown", std::nullopt, app, std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leftOnAtLaunch(c.disabled, c.marker, c.storedUntil, now, boot), c.expected) << c.what;
}

// Awake has three states: false and unknown both give no text. When awake, a missing marker or a
// marker without a source reads as "outside".
TEST(ViaText, AwakeOnly) {
    EXPECT_EQ(viaText(true, std::nullopt), "outside");
    EXPECT_EQ(viaText(true, EnabledMarker{now, std::nullopt}), "outside");
    EXPECT_EQ(viaText(true, EnabledMarker{now, "cli"}), "cli");
    EXPECT_EQ(viaText(std::nullopt, EnabledMarker{now, "cli"}), std::nullopt);
    EXPECT_EQ(viaText(false, EnabledMarker{now, "cli"}), std::nullopt);
}

TEST(PickedChoice, WithinHalfASecond) {
    // Four hours picked, ending at now + 14400. An actual end within 0.4 s on either side still
    // shows as the 4 hour choice; 0.5 s away is already another timer. With no end at all the
    // result is untilOff, whatever was picked.
    const PickedTimer picked{4, now + 4 * 3600};
    struct Case {
        std::optional<bool> awake;
        std::optional<double> awakeUntil;
        std::optional<PickedTimer> picked;
        std::optional<TimerChoice> expected;
    } cases[] = {
        {std::nullopt, std::nullopt, picked, std::nullopt},
        {false, picked.until, picked, std::nullopt},
        {true, std::nullopt, picked, TimerChoice::untilOff()},
        {true, picked.until + 0.4, picked, TimerChoice::ofHours(4)},
        {true, picked.until - 0.4, picked, TimerChoice::ofHours(4)},
        {true, picked.until + 0.5, picked, TimerChoice::other()},
        {true, picked.until, std::nullopt, TimerChoice::other()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pickedChoice(c.awake, c.awakeUntil, c.picked), c.expected);
}

} // namespace
} // namespace owl
