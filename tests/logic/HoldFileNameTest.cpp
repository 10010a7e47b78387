#include "logic/HoldFileName.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

TEST(HoldFileName, OneUnderscorePerScalar) {
    struct Case {
        std::string id;
        const char* expected;
    } cases[] = {
        {"a.b-c_D9", "a.b-c_D9.json"},
        {"x y", "x_y.json"},
        {"term 1/a", "term_1_a.json"},
        {"caf\xC3\xA9", "caf_.json"},                    // é: one scalar
        {"\xE2\x9C\x93", "_.json"},                      // three bytes, one scalar
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "__.json"}, // thumbs up + skin tone: two scalars
        {"..", "...json"},
        {"../../etc/passwd", ".._.._etc_passwd.json"},
        {std::string("a\0b", 3), "a_b.json"},
        // Malformed UTF-8: every byte outside a well-formed sequence is one "_".
        {"\xC3", "_.json"},
        {"\xC0\xAF", "__.json"},           // overlong "/"
        {"\xED\xA0\x80", "___.json"},      // a surrogate
        {"\xF4\x90\x80\x80", "____.json"}, // above U+10FFFF
        {"\xE2\x9C", "__.json"},           // cut short
        {"\x80x", "_x.json"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(holdFileName(c.id), c.expected) << c.id;
}

} // namespace
} // namespace owl
