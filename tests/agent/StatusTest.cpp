/*
 * Sets StatusFacts by hand, passes them to Status::document and compares the JSON that comes back,
 * then checks how Status::write puts such a document on disk. The document cases start from
 * quiet() and change just the facts they are about, so a difference in the output comes from those
 * facts. Expected values are mostly exact text or numbers, which pins formatting and truncation
 * too.
 */
#include "agent/Status.h"
#include "logic/HoldJson.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <limits>

namespace owl {
namespace {

using nlohmann::json;

// The fraction makes truncation visible: "at" must come out as 1700000000, where rounding would
// give 1700000001.
constexpr double at = 1'700'000'000.7;

StatusFacts quiet() {
    StatusFacts facts;
    facts.now = at;
    return facts;
}

// Unknown facts stay in the document as null instead of dropping out. The keys run alphabetically
// because nlohmann::json keeps its objects sorted, so a new key belongs at its sorted place in
// this text.
TEST(Status, EveryKeyIsWrittenWithNullsWhenNothingIsKnown) {
    EXPECT_EQ(
        compactJson(Status::document(quiet())),
        R"({"app_running":true,"at":1700000000,"awake":null,"battery":null,"blockers":null,)"
        R"("display_keeps_awake":false,)"
        R"("guards":{"battery":false,"battery_floor":20,"heat":false,"offline_minutes":null,)"
        R"("screen_off_on_close":false,"unplugged":false},"holds":[],"hotspot":null,"keep_screen_on":false,)"
        R"("last_reason":null,"left":null,"lid":null,"online":null,"thermal":"nominal","timer_until":null,)"
        R"("until":null,"version":"1.3.3","via":null})");
}

TEST(Status, AwakeWithATimerBatteryHoldsAndGuards) {
    StatusFacts facts = quiet();
    facts.awake = true;
    // 1700000000.7 + 7500 is 1700007500.7, so "until" is cut to 1700007500 and "left" reads 2h 5m.
    facts.expectedEnd = at + 125 * 60;
    facts.via = "cli";
    facts.lid = Lid{true, true};
    facts.forecast = Forecast{80, true, false, 125, 14.1, 30.5};
    facts.thermalState = 3;
    facts.online = true;
    facts.hotspot = false;
    facts.batteryGuard = true;
    facts.offlineGuard = true;
    facts.reason = "All sessions done (10:00)";
    // Unlike the document's own keys, a hold's unset pid, until and released are left out, not
    // written as null; bare shows that, and full shows them set.
    Hold bare;
    bare.id = "a";
    bare.name = "agent";
    bare.since = 1000.9;
    Hold full = bare;
    full.id = "b";
    full.pid = 42;
    full.until = 2000.5;
    full.released = 1500.2;
    facts.holds = {bare, full};

    const json doc = Status::document(facts);
    EXPECT_EQ(doc["until"], 1700007500);
    EXPECT_EQ(doc["left"], "2h 5m");
    EXPECT_EQ(doc["via"], "cli");
    EXPECT_EQ(doc["lid"], "closed");
    EXPECT_EQ(doc["thermal"], "critical");
    EXPECT_EQ(
        doc["battery"].dump(),
        R"({"charging":false,"minutes_left":125,"on_battery":true,"percent":80,"temperature_c":30.5,"watts":14.1})");
    // Only the switch is set above; the 15 comes with it, where quiet() gives null.
    EXPECT_EQ(doc["guards"]["offline_minutes"], 15);
    EXPECT_EQ(doc["guards"]["battery"], true);
    EXPECT_EQ(doc["holds"].dump(),
              R"([{"id":"a","name":"agent","since":1000},)"
              R"({"id":"b","name":"agent","pid":42,"released":1500,"since":1000,"until":2000}])");
    EXPECT_EQ(doc["last_reason"], "All sessions done (10:00)");
}

TEST(Status, LeftIsFromTheUntruncatedTimes) {
    StatusFacts facts = quiet();
    facts.now = 1000.9;
    facts.expectedEnd = 1000.9 + 120; // exactly two minutes, though the whole seconds differ by 120 too
    EXPECT_EQ(Status::document(facts)["left"], "2m");
    // 1000.9 to 1120.4 is 119.5 seconds, so one whole minute. Cut to whole seconds first, 1120 -
    // 1000 would be 120 and wrongly give 2m.
    facts.expectedEnd = 1000.9 + 119.5;
    EXPECT_EQ(Status::document(facts)["left"], "1m");
}

// 1e300 is finite but far beyond a 64-bit integer, so a check for infinity and NaN alone would let
// it reach a conversion that C++ leaves undefined.
TEST(Status, AnEndThatCannotBeWrittenIsLeftOut) {
    for (double end :
         {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e300}) {
        StatusFacts facts = quiet();
        facts.expectedEnd = end;
        const json doc = Status::document(facts);
        EXPECT_TRUE(doc["until"].is_null()) << end;
        EXPECT_TRUE(doc["left"].is_null()) << end;
    }
}

TEST(Status, DisplayKeepsAwake) {
    struct Case {
        bool external;
        std::optional<Lid> lid;
        std::optional<Forecast> forecast;
        bool expected;
    };
    // The fields go by position: percent, on battery, charging, then minutes left, watts and
    // temperature, here unknown.
    const Forecast onBattery{50, true, false, {}, {}, {}};
    const Forecast onPower{50, false, true, {}, {}, {}};
    const Lid open{false, true};
    // A missing forecast does not stop an external display from counting, but running on battery
    // does, and so does an unknown lid even on power.
    const Case cases[] = {
        {true, open, std::nullopt, true},     {false, open, std::nullopt, false},
        {true, open, onBattery, false},       {true, open, onPower, true},
        {true, std::nullopt, onPower, false},
    };
    for (const auto& c : cases) {
        StatusFacts facts = quiet();
        facts.externalDisplay = c.external;
        facts.lid = c.lid;
        facts.forecast = c.forecast;
        EXPECT_EQ(Status::document(facts)["display_keeps_awake"], c.expected)
            << c.external << " " << c.lid.has_value() << " " << c.forecast.has_value();
    }
}

// Numbers outside the known range, below as well as above, take the worst name.
TEST(Status, ThermalNames) {
    const std::pair<int, const char*> cases[] = {{0, "nominal"},  {1, "fair"},     {2, "serious"},
                                                 {3, "critical"}, {7, "critical"}, {-1, "critical"}};
    for (const auto& [state, name] : cases) {
        EXPECT_EQ(thermalName(state), name) << state;
    }
}

TEST(Status, WriteCreatesThePrivateSupportFolderAndReplacesTheFile) {
    test::TempDir dir;
    const std::string support = dir / "a/Owlstay";
    const json doc = Status::document(quiet());
    // Under this umask, default modes would come out as 0755 and 0644, so the private modes
    // checked below must be asked for by write itself.
    const mode_t old = ::umask(022);
    ASSERT_FALSE(Status::write(doc, support, support + "/status.json"));
    ASSERT_FALSE(Status::write(doc, support, support + "/status.json"));
    ::umask(old);
    EXPECT_EQ(test::readFile(support + "/status.json"), compactJson(doc));
    // The second write replaced the file and left no temporary one beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(support), {}), 1);
    // Hold names are in it, and they may be secrets.
    for (const auto& [path, mode] :
         {std::pair{support, 0700}, {dir / "a", 0700}, {support + "/status.json", 0600}}) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, static_cast<mode_t>(mode)) << path;
    }
}

TEST(Status, WriteFailureGivesTheErrorText) {
    test::TempDir dir;
    test::writeFile(dir / "support", "");
    const auto error = Status::write(json::object(), dir / "support", dir / "support/status.json");
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->empty());
}

} // namespace
} // namespace owl
