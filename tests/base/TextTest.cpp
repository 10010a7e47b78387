/*
 * Checks the text helpers byte by byte, mostly through tables of input and expected output. The
 * cases concentrate on the borders: malformed UTF-8, white space beyond ASCII, the edges of the
 * control ranges and cuts inside a multi-byte character.
 */
#include "base/Text.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace owl {
namespace {

TEST(Utf8Lossy, KeepsWellFormedTextAndReplacesEachIllFormedSequence) {
    // Some literals are split because a hex escape takes in every hex digit after it: "\xFF"
    // followed directly by b would read as one escape. A cut-off but so far valid sequence gives
    // one U+FFFD, as E2 82 does, while ED A0 80 gives three because A0 can't follow ED.
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"caf\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\xA6\x89", "café … 🦉"},
        {"a\xFF"
         "b",
         "a\uFFFDb"},
        {"\xC3", "\uFFFD"}, // cut short at the end
        {"\xE2\x82"
         "A",
         "\uFFFDA"},                                      // one replacement for a truncated sequence
        {"\xC0\xAF", "\uFFFD\uFFFD"},                     // overlong form
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},           // surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
        {"\x80\x80", "\uFFFD\uFFFD"},                     // stray continuation bytes
        {std::string("nul\0in", 6), std::string("nul\0in", 6)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8Lossy(c.bytes), c.text) << c.bytes;
    }
}

TEST(Trimmed, RemovesWhiteSpaceAndLineEndsAtBothEndsOnly) {
    // Inner runs of tabs and spaces stay as they are. U+FFFD is not white space, so it survives at
    // the ends.
    const struct {
        std::string text;
        std::string result;
    } cases[] = {
        {"", ""},
        {" \t\r\n ", ""},
        {"\n  SleepDisabled\t\t1  \n\n", "SleepDisabled\t\t1"},
        {"a  b", "a  b"},
        {"\u00A0x\u2028", "x"},
        {"\u3000é\u3000", "é"},
        {"\uFFFD", "\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimmed(c.text), c.result) << c.text;
    }
}

TEST(EscapedControls, WritesEveryControlCharacterAsAnEscapeAndKeepsTheRest) {
    const struct {
        std::string text;
        std::string result;
    } cases[] = {
        {"plain – text “quoted” …", "plain – text “quoted” …"},
        {"a\nb\r\tc", "a\\nb\\r\\tc"},
        {std::string("nul\0esc\x1b[2Jdel\x7f", 15), "nul\\x00esc\\x1b[2Jdel\\x7f"},
        {"c1 \xC2\x85 and \xC2\xA0", "c1 \\u0085 and \xC2\xA0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escapedControls(c.text), c.result);
    }
}

TEST(EscapedControls, NoControlCharacterOfC0DelOrC1IsLeftRaw) {
    // The range ends at U+00A0, one past the last C1 control, to catch an escape range that
    // reaches too far.
    for (unsigned code = 0; code <= 0xA0; ++code) {
        std::string character;
        if (code < 0x80) {
            character = std::string(1, static_cast<char>(code));
        } else {
            // Two-byte UTF-8: 0x85 becomes 0xC0 | 2 and 0x80 | 5, that is C2 85.
            character = {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
        }
        const std::string escaped = escapedControls("<" + character + ">");
        const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
        EXPECT_EQ(escaped == "<" + character + ">", !control) << "U+" << std::hex << code << ": " << escaped;
        if (control) {
            EXPECT_EQ(escaped.find(character), std::string::npos) << "U+" << std::hex << code;
        }
    }
}

TEST(CutText, CutsAtACharacterBoundaryAndSaysSo) {
    // The limit counts bytes and the ellipsis takes three of them. With limit 7, "ab€€€" has four
    // bytes left for text, but "ab" plus one € needs five, so just "ab" stays. With limit 2 the
    // lone ellipsis is returned although it is longer than the limit.
    EXPECT_EQ(cutText("short", 5), "short");
    EXPECT_EQ(cutText("abcdefgh", 6), "abc…");
    EXPECT_EQ(cutText("ab€€€", 7), "ab…") << "never half a character";
    EXPECT_EQ(cutText("abc", 2), "…");
}

TEST(ErrorText, DescribesTheErrorNumber) {
    EXPECT_EQ(errorText(ENOENT), "No such file or directory");
    // A number the system has no message for must still give some text.
    EXPECT_FALSE(errorText(123456).empty());
}

} // namespace
} // namespace owl
