/*
 * Checks how the address of the update page is built from a page and a version: what is escaped,
 * what is replaced and which pages are refused.
 */
#include "logic/UpdatePage.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

TEST(UpdatePageURL, CarriesTheVersionAsTheOnlyQuery) {
    struct Case {
        const char* page;
        const char* version;
        // Empty means the page was refused: a raw space, a broken percent escape, a missing scheme
        // or an empty text. An existing query is dropped, a fragment stays behind the new query,
        // and an escape already in the path is not escaped twice.
        std::optional<std::string> expected;
    } cases[] = {
        {"https://owlstay.app/update", "1.3.3", "https://owlstay.app/update?v=1.3.3"},
        {"https://owlstay.app/update", "1.3 beta", "https://owlstay.app/update?v=1.3%20beta"},
        {"https://owlstay.app/update", "1&x=2+3#", "https://owlstay.app/update?v=1%26x%3D2%2B3%23"},
        {"https://owlstay.app/update?a=b&c", "2", "https://owlstay.app/update?v=2"},
        {"https://owlstay.app/update?a=b#top", "2", "https://owlstay.app/update?v=2#top"},
        {"https://owlstay.app/update%20x", "2", "https://owlstay.app/update%20x?v=2"},
        {"https://owlstay.app/up date", "2", std::nullopt},
        {"https://owlstay.app/%zz", "2", std::nullopt},
        {"https://owlstay.app/%2", "2", std::nullopt},
        {"owlstay.app/update", "2", std::nullopt},
        {"", "2", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(updatePageURL(c.version, c.page), c.expected) << c.page;
    // Without a page argument the built-in one is used. Only the ending is compared, so that page
    // can change without breaking the test.
    const auto built = updatePageURL("1.3.3");
    ASSERT_TRUE(built);
    EXPECT_TRUE(built->ends_with("?v=1.3.3")) << *built;
}

} // namespace
} // namespace owl
