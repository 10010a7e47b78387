/*
 * Checks how the tray icon's colour is picked and which tray hosts are given a symbolic icon. The
 * contrast function is pinned to known ratios first, because the table test then uses it to
 * measure the ink that choose returns.
 */
#include "ui/TrayInk.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

using namespace TrayInk;

TEST(TrayInk, ContrastFollowsTheGuidelines) {
    // The guideline ratio is (lighter + 0.05) / (darker + 0.05), so black on white gives 1.05 /
    // 0.05 = 21.
    EXPECT_NEAR(contrast({0, 0, 0}, {1, 1, 1}), 21.0, 1e-9);
    EXPECT_NEAR(contrast({1, 1, 1}, {1, 1, 1}), 1.0, 1e-9);
    // #767676 on white is the classic 4.54:1.
    EXPECT_NEAR(contrast({0x76 / 255.0, 0x76 / 255.0, 0x76 / 255.0}, {1, 1, 1}), 4.54, 0.01);
}

TEST(TrayInk, TheHintWinsThenThePanelThenAnOutline) {
    const Rgb tint2Dark{0x22 / 255.0, 0x22 / 255.0, 0x22 / 255.0};
    const Rgb lightPanel{0xEE / 255.0, 0xEE / 255.0, 0xEE / 255.0};
    const Rgb hinted{0.8, 0.9, 1.0};
    // Mid grey is the close call: its luminance is about 0.214, so black reaches 0.264 / 0.05 =
    // 5.3 and white only 1.05 / 0.264 = 4.0.
    const struct {
        const char* what;
        std::optional<Rgb> hint;
        std::optional<Rgb> background;
        Rgb ink;
        bool outline;
    } cases[] = {
        {"the tray's colour hint", hinted, tint2Dark, hinted, false},
        {"dark panel: white", std::nullopt, tint2Dark, {1, 1, 1}, false},
        {"light panel: black", std::nullopt, lightPanel, {0, 0, 0}, false},
        {"black panel (the all-black icon of old)", std::nullopt, Rgb{0, 0, 0}, {1, 1, 1}, false},
        {"mid grey leans to black", std::nullopt, Rgb{0.5, 0.5, 0.5}, {0, 0, 0}, false},
        {"nothing known: white with an outline", std::nullopt, std::nullopt, {1, 1, 1}, true},
    };
    for (const auto& c : cases) {
        const Choice choice = choose(c.hint, c.background);
        EXPECT_EQ(choice.ink, c.ink) << c.what;
        EXPECT_EQ(choice.outline, c.outline) << c.what;
        // A hinted ink is taken as given, whatever its contrast, and without a background there is
        // nothing to measure against.
        if (c.background && !c.hint) {
            EXPECT_GE(contrast(choice.ink, *c.background), 3.0) << c.what;
        }
    }
}

// Only hosts known to recolour a symbolic icon get one; any other draws what it gets.
TEST(TrayInk, OnlyHostsKnownToRecolourGetTheSymbolicIcon) {
    for (const char* program : {"gnome-shell", "plasmashell", "kded5", "kded6"}) {
        EXPECT_TRUE(TrayInk::hostRecolours(program)) << program;
    }
    // "gnome-shel" is one letter short, so a prefix of a known name must not match; nor may an
    // empty name.
    for (const char* program : {"swaybar", "waybar", "xfce4-panel", "", "gnome-shel", "python3"}) {
        EXPECT_FALSE(TrayInk::hostRecolours(program)) << program;
    }
}

} // namespace
} // namespace owl
