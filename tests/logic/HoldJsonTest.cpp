/*
 * Checks the JSON form of a hold in both directions. Reading is lenient about optional keys and
 * strict about the id and the start time, while writing gives compact text with sorted keys and
 * whole seconds. Since fractions are lost on writing, only a hold with whole times comes back
 * equal to itself.
 */
#include "logic/HoldJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace owl {
namespace {

using nlohmann::json;

// A non-empty text id and a numeric "since" are required, and without them there is no hold at
// all. A bad optional value is dropped alone: the name falls back to the id, the others to absent.
// A pid is cut to a whole number, 12.7 to 12, and is dropped when it does not fit a signed 64-bit
// integer.
TEST(HoldFromJson, RequiredAndOptionalKeys) {
    // Hold's values stand in the order id, name, pid, since, until, released, display, why.
    struct Case {
        const char* text;
        std::optional<Hold> expected;
    } cases[] = {
        {R"({"id":"t1","since":100})", Hold{"t1", "t1", std::nullopt, 100, std::nullopt, std::nullopt}},
        {R"({"id":"t1","name":"Build","pid":12.7,"since":100.9,"until":200.5,"released":150,"extra":[1]})",
         Hold{"t1", "Build", 12, 100.9, 200.5, 150}},
        {R"({"id":"t1","name":5,"pid":"12","since":1,"until":"x","released":null})",
         Hold{"t1", "t1", std::nullopt, 1, std::nullopt, std::nullopt}},
        {R"({"id":"t1","pid":18446744073709551615,"since":1})",
         Hold{"t1", "t1", std::nullopt, 1, std::nullopt, std::nullopt}},
        {R"({"id":"t1","pid":-3,"since":-1.5})", Hold{"t1", "t1", -3, -1.5, std::nullopt, std::nullopt}},
        {R"({"display":true,"id":"t1","since":1,"why":"refactoring"})",
         Hold{"t1", "t1", std::nullopt, 1, std::nullopt, std::nullopt, true, "refactoring"}},
        {R"({"display":"yes","id":"t1","since":1,"why":3})",
         Hold{"t1", "t1", std::nullopt, 1, std::nullopt, std::nullopt, false, std::nullopt}},
        {R"({"since":1})", std::nullopt},
        {R"({"id":"","since":1})", std::nullopt},
        {R"({"id":7,"since":1})", std::nullopt},
        {R"({"id":"t1","since":"1"})", std::nullopt},
        {R"({"id":"t1"})", std::nullopt},
        {R"([{"id":"t1","since":1}])", std::nullopt},
        {R"("t1")", std::nullopt},
        {R"({"id":"t1","since":1)", std::nullopt},
        {"", std::nullopt},
        // Times that cannot be written back as whole seconds count as not a number.
        {R"({"id":"t1","since":1e300})", std::nullopt},
        {R"({"id":"t1","since":9223372036854775808})", std::nullopt},
        {R"({"id":"t1","since":1,"until":1e19,"released":-1e300,"pid":1e30})",
         Hold{"t1", "t1", std::nullopt, 1, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(holdFromJsonText(c.text), c.expected) << c.text;
}

// JSON text has no way to write NaN or infinity, so these objects are built directly. The required
// time makes the whole hold fail, the optional values just go missing.
TEST(HoldFromJson, NonFiniteValuesBuiltInCode) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(holdFromJson(json{{"id", "a"}, {"since", nan}}), std::nullopt);
    const auto hold = holdFromJson(json{{"id", "a"}, {"since", 3}, {"until", inf}, {"pid", nan}});
    ASSERT_TRUE(hold);
    EXPECT_EQ(hold->until, std::nullopt);
    EXPECT_EQ(hold->pid, std::nullopt);
}

// Fractions are cut toward zero, not rounded down: 100.9 becomes 100 and -200.7 becomes -200. The
// name is written even when it equals the id, whereas absent optional values get no key.
TEST(HoldToJson, CompactSortedWholeSeconds) {
    const Hold full{"t/1", "Build \"x\"", 42, 100.9, -200.7, 150.2};
    EXPECT_EQ(compactJson(toJson(full)),
              R"({"id":"t/1","name":"Build \"x\"","pid":42,"released":150,"since":100,"until":-200})");
    const Hold bare{"a", "a", std::nullopt, 5, std::nullopt, std::nullopt};
    EXPECT_EQ(compactJson(toJson(bare)), R"({"id":"a","name":"a","since":5})");
    const Hold watched{"w", "w", std::nullopt, 5, std::nullopt, std::nullopt, true, "a long job"};
    EXPECT_EQ(compactJson(toJson(watched)),
              R"({"display":true,"id":"w","name":"w","since":5,"why":"a long job"})");

    // Read back, a hold differs from what was written by less than a second.
    const auto back = holdFromJson(toJson(full));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->since, 100);
    EXPECT_EQ(back->until, -200);
    EXPECT_EQ(back->released, 150);
}

TEST(HoldJson, DisplayAndWhyOnlyWhenGiven) {
    Hold hold{"a", "codex", std::nullopt, 5, std::nullopt, std::nullopt};
    hold.display = true;
    hold.why = "refactoring \"the\" parser";
    const std::string text = compactJson(toJson(hold));
    EXPECT_EQ(text,
              R"({"display":true,"id":"a","name":"codex","since":5,"why":"refactoring \"the\" parser"})");
    // Equality holds here because the only time, 5, has no fraction to lose.
    EXPECT_EQ(holdFromJsonText(text), hold);

    // Only a true boolean asks for the screen, only a string is a reason; a long one is cut like a name.
    for (const char* odd : {R"({"id":"a","since":5,"display":false,"why":null})",
                            R"({"id":"a","since":5,"display":"true","why":7})",
                            R"({"id":"a","since":5,"display":1,"why":["x"]})"}) {
        const auto read = holdFromJsonText(odd);
        ASSERT_TRUE(read) << odd;
        EXPECT_FALSE(read->display) << odd;
        EXPECT_FALSE(read->why) << odd;
        // Ignored values leave no trace: a false display and a missing reason are not written
        // back, so the odd input comes out as a plain hold.
        EXPECT_EQ(compactJson(toJson(*read)), R"({"id":"a","name":"a","since":5})") << odd;
    }
    // The invalid byte sits behind 5000 valid characters. The result must equal the bounded form
    // of those characters alone, so the byte may not show up as a replacement character.
    const auto longWhy =
        holdFromJson(json{{"id", "a"}, {"since", 5}, {"why", std::string(5000, 'w') + "\xff"}});
    ASSERT_TRUE(longWhy && longWhy->why);
    EXPECT_EQ(*longWhy->why, boundedName(std::string(5000, 'w')));
}

// Writing has no failure path for odd times. NaN becomes 0, and values outside the signed 64-bit
// range stop at its nearest end, so infinity gives 9223372036854775807 and -1e300 gives
// -9223372036854775808. The invalid byte in the name becomes U+FFFD, the bytes EF BF BD, which
// keeps the output valid UTF-8.
TEST(HoldToJson, SaturatesTimesItCannotWrite) {
    const double inf = std::numeric_limits<double>::infinity();
    const Hold odd{"a", "\xff", std::nullopt, std::nan(""), inf, -1e300};
    EXPECT_EQ(compactJson(toJson(odd)),
              "{\"id\":\"a\",\"name\":\"\xEF\xBF\xBD\",\"released\":-9223372036854775808,\"since\":0,"
              "\"until\":9223372036854775807}");
}

} // namespace
} // namespace owl
