/*
 * Checks how a shell command is turned into an AppleScript string literal and then into a "do
 * shell script" line. Quoting is compared with exact text and also undone again.
 */
#include "system/AppleScript.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

// Reads an AppleScript string literal back, as the script compiler does.
std::string unquote(const std::string& literal) {
    std::string text;
    // The bounds leave out the outer quotes; a backslash is dropped and the character after it
    // taken as it is.
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
        if (literal[i] == '\\') {
            ++i;
        }
        text += literal[i];
    }
    return text;
}

TEST(AppleScript, QuotesBackslashesBeforeDoubleQuotes) {
    EXPECT_EQ(appleScriptQuote(""), "\"\"");
    EXPECT_EQ(appleScriptQuote("/usr/bin/pmset -a disablesleep 1"), "\"/usr/bin/pmset -a disablesleep 1\"");
    EXPECT_EQ(appleScriptQuote("say \"hi\""), "\"say \\\"hi\\\"\"");
    EXPECT_EQ(appleScriptQuote("a\\b"), "\"a\\\\b\"");
    // Escaping quotes first would double their new backslashes too, and the bare quote would end
    // the literal early.
    EXPECT_EQ(appleScriptQuote("\\\""), "\"\\\\\\\"\"");

    for (const std::string text :
         {"plain", "\"q\"", "back\\slash", "\\\"mixed\\\\\"", "'single' $HOME `x`"}) {
        EXPECT_EQ(unquote(appleScriptQuote(text)), text);
    }
}

TEST(AppleScript, SourceRunsTheQuotedCommandWithOrWithoutAdministratorRights) {
    EXPECT_EQ(appleScriptSource("/usr/bin/pmset -a disablesleep 0", true),
              "do shell script \"/usr/bin/pmset -a disablesleep 0\" with administrator privileges");
    EXPECT_EQ(appleScriptSource("echo \"x\"", false), "do shell script \"echo \\\"x\\\"\"");
}

} // namespace
} // namespace owl
