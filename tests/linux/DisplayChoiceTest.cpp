// Which display the app draws on: a missing Wayland plugin falls back to Xwayland, or to no tray,
// never to Qt's abort.
#include "linux/DisplayChoice.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

TEST(DisplayChoice, AMissingWaylandPluginFallsBackInsteadOfAborting) {
    struct Case {
        const char* name;
        DisplayFacts facts;
        bool headless;
        std::optional<std::string> platform;
        bool says;
    };
    // The facts, in order: the user chose a platform, Wayland is there, an X display is there, the
    // Wayland plugin is there. With true, true, false in the last three, the choice is xcb with a
    // reason; without the X display it is headless, again with a reason.
    const Case cases[] = {
        {"the user's choice", {true, false, false, false}, false, std::nullopt, false},
        {"Wayland with its plugin", {false, true, true, true}, false, std::nullopt, false},
        {"Wayland without it, Xwayland runs", {false, true, true, false}, false, "xcb", true},
        {"Wayland without it, no Xwayland", {false, true, false, false}, true, std::nullopt, true},
        {"X11 alone", {false, false, true, false}, false, std::nullopt, false},
        {"no display at all", {false, false, false, false}, true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const DisplayChoice choice = chooseDisplay(c.facts);
        EXPECT_EQ(choice.headless, c.headless) << c.name;
        EXPECT_EQ(choice.platform, c.platform) << c.name;
        // A reason is given only when the missing plugin changed the outcome. Having no display at
        // all is headless too, but silently.
        EXPECT_EQ(!choice.why.empty(), c.says) << c.name;
        if (c.says) {
            EXPECT_NE(choice.why.find("qt6-wayland"), std::string::npos)
                << c.name << ": says what to install";
        }
    }
}

} // namespace
} // namespace owl
