/*
 * Checks how a Hotkey registers its one key combination through a service and passes presses on.
 * Each test builds a fake service, sets how it answers, then reads back what the Hotkey asked of
 * it. A combination that worked is not asked for again, nor is one the desktop declined later,
 * while a plain failure leaves the next call free to try again.
 */
#include "ui/Hotkey.h"

#include "tests/support/FakeHotkeyService.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

TEST(Hotkey, RegistersOnceAndStaysRegistered) {
    test::FakeHotkeyService service;
    Hotkey hotkey(service);
    EXPECT_FALSE(hotkey.isRegistered());
    EXPECT_EQ(hotkey.registerHotkey(), 0);
    EXPECT_EQ(hotkey.registerHotkey(), 0);
    EXPECT_TRUE(hotkey.isRegistered());
    ASSERT_EQ(service.combos.size(), 1u);
    EXPECT_EQ(service.combos[0].key, 'l');
    EXPECT_EQ(service.combos[0].modifiers,
              HotkeyModifier::control | HotkeyModifier::option | HotkeyModifier::command);
    EXPECT_EQ(service.handlersInstalled, 1);
}

TEST(Hotkey, ATakenCombinationIsTriedAgainUntilItWorks) {
    test::FakeHotkeyService service;
    // The first two attempts use up these two statuses, so the third gets 0 and succeeds.
    service.statuses = {-9878, 10};
    Hotkey hotkey(service);
    EXPECT_EQ(hotkey.registerHotkey(), -9878);
    EXPECT_FALSE(hotkey.isRegistered());
    EXPECT_EQ(hotkey.registerHotkey(), 10);
    EXPECT_FALSE(hotkey.isRegistered());
    EXPECT_EQ(hotkey.registerHotkey(), 0);
    EXPECT_TRUE(hotkey.isRegistered());
    EXPECT_EQ(service.combos.size(), 3u);
    EXPECT_EQ(service.handlersInstalled, 1) << "the handler goes in once, whatever the outcome";
}

// The portal binds after registration returned: an answer that bound nothing ends the registration,
// and it is not taken for one that worked on a retry.
TEST(Hotkey, ADesktopThatLaterBindsNothingEndsTheRegistration) {
    test::FakeHotkeyService service;
    Hotkey hotkey(service);
    EXPECT_EQ(hotkey.registerHotkey(), 0);
    EXPECT_TRUE(hotkey.isRegistered());
    // From here isRegistered has to follow the service, not the 0 that registration returned.
    service.stillBound = false;
    EXPECT_FALSE(hotkey.isRegistered());
    EXPECT_EQ(hotkey.registerHotkey(), HotkeyStatus::declined);
    EXPECT_FALSE(hotkey.isRegistered());
    EXPECT_EQ(service.combos.size(), 1u) << "asked once";
}

TEST(Hotkey, PressesReachTheHandlerSetAtAnyTime) {
    test::FakeHotkeyService service;
    Hotkey hotkey(service);
    hotkey.registerHotkey();
    service.press(); // nothing set yet: nothing happens
    int presses = 0;
    // Set after registration, so the handler must be looked up at each press.
    hotkey.onPress = [&] { ++presses; };
    service.press();
    service.press();
    EXPECT_EQ(presses, 2);
}

} // namespace
} // namespace owl
