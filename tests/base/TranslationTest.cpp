// Texts through the catalogues: places filled in order or by number, and the language the
// environment asks for, also on an account with no locale set.
#include "base/Translation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace owl {
namespace {

TEST(Translation, FillsPlacesInOrderOrByNumber) {
    struct Case {
        const char* pattern;
        std::initializer_list<std::string_view> values;
        const char* filled;
    };
    const Case cases[] = {
        {"Held by %s (%s left)", {"agent", "2h"}, "Held by agent (2h left)"},
        {"%2$s left, held by %1$s", {"agent", "2h"}, "2h left, held by agent"},
        {"Battery %d%%. It sleeps at %d%%.", {"30", "20"}, "Battery 30%. It sleeps at 20%."},
        {"%1$s and %1$s again", {"x"}, "x and x again"},
        {"no value for %s", {}, "no value for "},
        {"100% sure, 5%x", {}, "100% sure, 5%x"},
        {"ends in %", {}, "ends in %"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fill(c.pattern, c.values), c.filled) << c.pattern;
    }
}

TEST(Translation, TheLanguageAskedForAlsoWhereNoLocaleIsSet) {
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "C", 1);
    ::setenv("LANGUAGE", "en@pseudo", 1);
    Translation::use(OWL_LOCALE_DIR);
    const std::string quit = tr("Quit");
    EXPECT_EQ(quit.front(), '[') << quit;
    EXPECT_NE(quit.find("Qüît"), std::string::npos) << quit;
    EXPECT_STREQ(tr("No such text anywhere"), "No such text anywhere");
    EXPECT_STREQ(tr(""), "") << "the empty text is no catalogue header";
}

} // namespace
} // namespace owl
