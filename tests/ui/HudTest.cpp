/*
 * Runs a whole notice through the HUD: choosing its place, opening a panel, logging, playing a
 * sound, waiting, fading and clearing. The loop, panels, screens and sounds are fakes, so time
 * moves only when a test advances it and a fade ends only when a test says so. At most one notice
 * is current. Much of the care goes into timers and fade reports of an earlier notice that arrive
 * after a newer one has taken over.
 */
#include "ui/Hud.h"

#include "base/Translation.h"
#include "tests/support/FakeLoop.h"
#include "tests/support/FakeNoticePanel.h"
#include "tests/support/FakeScreens.h"
#include "tests/support/FakeSounds.h"
#include "tests/support/Language.h"
#include "tests/support/LogRecorder.h"
#include "ui/Copy.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

using test::FakeNoticePanel;

// The HUD is declared last so that it is destroyed first, while the fakes it was given still
// exist. Its destructor needs them to close the panel and drop the timer.
struct HudFixture : ::testing::Test {
    test::FakeLoop loop;
    FakeNoticePanel panels;
    test::FakeScreens screens;
    test::FakeSounds sounds;
    test::LogRecorder log;
    HUD hud{loop, panels, screens, sounds};
};

TEST_F(HudFixture, ShowsFadesInStaysThenFadesOutAndClears) {
    hud.show("Title", "A message", true, false, 2.2);
    ASSERT_EQ(panels.opened.size(), 1u);
    const auto& opened = panels.opened[0];
    EXPECT_EQ(opened.notice.title, "Title");
    EXPECT_EQ(opened.notice.message, "A message");
    EXPECT_TRUE(opened.notice.awake);
    // Nine characters at 6 each make 54, and the 84 beside the text brings the width to 138.
    EXPECT_EQ(opened.notice.width, 9 * 6 + 84); // the message is wider in the fake's fonts
    EXPECT_EQ(opened.frame, (Rect{720 - 69, 70, 138, 64}));
    EXPECT_EQ(opened.fadeIn, 0.15);
    EXPECT_TRUE(log.contains("pop-up: Title"));
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_TRUE(hud.isShowing());

    // The stay is counted from the call to show, so the 0.15 of the fade-in is part of the 2.2 and
    // does not extend it.
    loop.advance(2.1);
    EXPECT_TRUE(panels.fading.empty());
    loop.advance(0.1);
    ASSERT_EQ(panels.fading.count(opened.id), 1u);
    EXPECT_EQ(panels.fadeSeconds, 0.4);
    EXPECT_TRUE(hud.isShowing()); // still fading
    // The fake never finishes a fade by itself. This reports the end of the animation, and only
    // that report ends the showing state.
    panels.finishFade(opened.id);
    EXPECT_FALSE(hud.isShowing());
}

TEST_F(HudFixture, ANewNoticeReplacesTheOldAndItsLateFadeNeverClearsIt) {
    hud.show("First", "one", false, false, 2.2);
    const auto first = panels.opened.back().id;
    loop.advance(2.2);
    ASSERT_EQ(panels.fading.count(first), 1u);
    // Copied before the second notice closes the first panel, so the report can still be sent
    // afterwards.
    const auto lateDone = panels.fading[first];

    hud.show("Second", "two", false, false, 2.2);
    const auto second = panels.opened.back().id;
    EXPECT_EQ(panels.closed, std::vector<NoticePanel::PanelId>{first});
    // The HUD must tell which panel a report belongs to. Taking it for the current one would mark
    // the second notice as gone while it is still on screen.
    lateDone(); // the old animation reports after all
    EXPECT_TRUE(hud.isShowing());

    loop.advance(2.1);
    EXPECT_EQ(panels.fading.count(second), 0u) << "the second stays its full time";
    loop.advance(0.1);
    panels.finishFade(second);
    EXPECT_FALSE(hud.isShowing());
}

TEST_F(HudFixture, TwoNoticesWithinTwoSecondsCancelTheFirstFade) {
    hud.show("First", "one", true, false, 2.2);
    const auto first = panels.opened.back().id;
    loop.advance(1.0);
    hud.show("Second", "two", true, false, 2.2);
    const auto second = panels.opened.back().id;
    EXPECT_EQ(panels.onScreen.count(first), 0u);
    // This reaches 2.5 seconds after the first notice but only 1.5 after the second. A timer left
    // over from the first would have started a fade at 2.2.
    loop.advance(1.5); // where the first would have faded
    EXPECT_TRUE(panels.fading.empty());
    loop.advance(0.7);
    EXPECT_EQ(panels.fading.count(second), 1u);
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(HudFixture, SoundsFollowAwakeAndTheFlag) {
    hud.switched(true);
    hud.switched(false);
    hud.show(Copy::refusedTitle, Copy::refusedHeat, false, HUD::soundOn, 5);
    hud.show(Copy::copiedTitle(), Copy::copiedMessage, true, false, 2.2);
    // The awake notice gives Pop and the others Tink. The last one passes false for the sound and
    // adds nothing.
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"Pop", "Tink", "Tink"}));
}

TEST_F(HudFixture, SwitchedUsesTheStandardOrTheGivenMessage) {
    hud.switched(true);
    hud.switched(false);
    // A given message replaces only the standard message; the title still follows the awake flag.
    hud.switched(true, Copy::batteryWillSleep(28));
    ASSERT_EQ(panels.opened.size(), 3u);
    EXPECT_EQ(panels.opened[0].notice.title, Copy::onTitle);
    EXPECT_EQ(panels.opened[0].notice.message, Copy::onMessage);
    EXPECT_EQ(panels.opened[1].notice.title, Copy::offTitle);
    EXPECT_EQ(panels.opened[1].notice.message, Copy::offMessage);
    EXPECT_FALSE(panels.opened[1].notice.awake);
    EXPECT_EQ(panels.opened[2].notice.message, "Battery 28%. It sleeps at 20%.");
}

TEST_F(HudFixture, AnchoredNoticeGetsAPointerAndLongTextsStopAtTheMaximum) {
    hud.show(Copy::livesHere(), std::string(300, 'x'), false, false, 6, Rect{1410, 0, 30, 24});
    const auto& opened = panels.opened.back();
    // 300 characters at 6 make 1800, far past the 556 that one line holds, so the width stops at
    // 640 and the lines at 3.
    EXPECT_EQ(opened.notice.width, 640);
    EXPECT_EQ(opened.notice.lines, 3) << "a long message wraps, three lines at most";
    EXPECT_EQ(opened.frame, (Rect{1440 - 8 - 640, 26, 640, 96 + 9}));
    ASSERT_TRUE(opened.notice.pointer.has_value());
    // The icon's middle at 1425 lies 633 from the notice's left edge at 792, and the pointer is
    // held 27 short of the end.
    EXPECT_EQ(*opened.notice.pointer, 640 - 27);
}

// Where the tray says where its icon is, every notice hangs there; where it does not, near the top.
TEST_F(HudFixture, WithTheIconsFrameKnownEveryNoticeHangsAtTheIcon) {
    std::optional<Rect> icon = Rect{1410, 0, 30, 24};
    // The function is kept and asked again for each notice, which is why clearing the variable
    // below changes the next one.
    hud.anchorAtIcon([&] { return icon; });
    hud.show("Welcome back", "Lid closed 2h.", false, false, 2.2);
    EXPECT_TRUE(panels.opened.back().notice.pointer.has_value());
    EXPECT_EQ(panels.opened.back().frame.y, 26);

    icon.reset();
    hud.show("Welcome back", "Lid closed 2h.", false, false, 2.2);
    EXPECT_FALSE(panels.opened.back().notice.pointer.has_value());
}

TEST_F(HudFixture, MouseOnASecondDisplayPutsTheNoticeThere) {
    screens.list.push_back(Screen{Rect{1440, 0, 1920, 1080}, Rect{1440, 0, 1920, 1080}});
    screens.mouse = Point{2000, 500};
    hud.show("T", "m", true, false, 2.2);
    EXPECT_EQ(panels.opened.back().frame.midX(), 1440 + 960);
}

TEST_F(HudFixture, NoScreenShowsNothingButStillClearsTheOldPanel) {
    hud.show("First", "one", true, false, 2.2);
    const auto first = panels.opened.back().id;
    screens.list.clear();
    // Cleared so that the first notice's line cannot hide one written for the second.
    log.clear();
    hud.show("Second", "two", true, true, 2.2);
    EXPECT_EQ(panels.opened.size(), 1u);
    EXPECT_EQ(panels.closed, std::vector<NoticePanel::PanelId>{first});
    EXPECT_TRUE(log.lines().empty());
    // This Pop belongs to the first notice. The second asked for a sound too, but one that cannot
    // be shown must stay silent.
    EXPECT_EQ(sounds.played, std::vector<std::string>{"Pop"});
    // The first's own fade still runs and reports, which ends the showing state.
    loop.advance(2.2);
    EXPECT_FALSE(hud.isShowing());
}

TEST_F(HudFixture, ANoticeFadingOutWhenTheNextFindsNoScreenStopsShowing) {
    hud.show("First", "one", true, false, 2.2);
    loop.advance(2.2); // the first is fading now
    ASSERT_EQ(panels.fading.size(), 1u);
    screens.list.clear();
    // The first notice's timer has already run and its panel is closed in mid-fade, so nothing
    // later would end the showing state. It has to end within this call.
    hud.show("Second", "two", true, false, 2.2);
    EXPECT_TRUE(panels.onScreen.empty());
    EXPECT_FALSE(hud.isShowing()) << "nothing is on screen, so nothing may hold back an update";
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(HudFixture, OddStayTimesFallBackToTheDefault) {
    // NaN cannot be waited for. The steps below show that 2.2 seconds are used in its place.
    hud.show("T", "m", true, false, std::numeric_limits<double>::quiet_NaN());
    loop.advance(2.1);
    EXPECT_TRUE(panels.fading.empty());
    loop.advance(0.1);
    EXPECT_EQ(panels.fading.size(), 1u);
}

TEST_F(HudFixture, GoingAwayRemovesThePanel) {
    auto own = std::make_unique<HUD>(loop, panels, screens, sounds);
    own->show("T", "m", true, false, 2.2);
    const auto id = panels.opened.back().id;
    own.reset();
    EXPECT_EQ(panels.onScreen.count(id), 0u);
    // A timer left behind would fire into a HUD that no longer exists.
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

// A notice shown in German is logged by its English title, fixed or made with the app's name.
TEST_F(HudFixture, TheLogNamesANoticeInEnglishWhateverItsLanguage) {
    test::Language language("de", OWL_LOCALE_DIR);
    // The texts are made while German is active, so the HUD gets only translated strings and has
    // to find the English ones itself.
    const std::string fixed(Copy::refusedTitle);
    const std::string made = Copy::isRunning();
    const std::string unknown = "Titel ohne Katalog";
    hud.show(fixed, "x", false, false, 2);
    hud.show(made, "x", false, false, 2);
    hud.show(unknown, "x", false, false, 2);
    language.backToEnglish();
    // Without a catalogue both texts would be the same English, and the checks below would pass
    // without proving anything.
    ASSERT_NE(fixed, std::string(Copy::refusedTitle.english)) << "no German catalogue";
    EXPECT_EQ(panels.opened.at(0).notice.title, fixed) << "shown in German";
    EXPECT_TRUE(log.contains("pop-up: " + std::string(Copy::refusedTitle.english)));
    EXPECT_TRUE(log.contains("pop-up: Owlstay is running")) << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains("pop-up: Titel ohne Katalog")) << "a text of no catalogue as it is";
}

} // namespace
} // namespace owl
