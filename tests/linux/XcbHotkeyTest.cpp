/*
 * Drives the X11 hotkey service against an Xvfb server, with a second X client playing both a
 * typing user and a rival for the grab. Key events leave that client through XTEST, the server
 * hands the grabbed combination to the service's connection, and the fake loop passes on readiness
 * of its descriptor until the handler raises the press counter. The loop does not run by itself,
 * so nothing arrives unless waitForPresses pumps it. The last test needs no server of its own and
 * covers the refusals that come before any key is grabbed.
 */
#include "linux/XcbHotkeyService.h"

#include "tests/support/FakeLoop.h"
#include "tests/support/Xvfb.h"
#include "ui/Hotkey.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>

namespace owl {
namespace {

// Keysyms name symbols, not physical keys, so each goes through code() to find the keycode in the
// server's current map.
constexpr xcb_keysym_t controlSym = 0xffe3, altSym = 0xffe9, superSym = 0xffeb, numLockSym = 0xff7f,
                       lSym = 'l';

// A second X client: grabs keys and types through the XTEST extension.
class OtherClient {
public:
    explicit OtherClient(const std::string& display) {
        connection_ = xcb_connect(display.c_str(), nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        symbols_ = xcb_key_symbols_alloc(connection_);
    }
    ~OtherClient() {
        // The symbol table was allocated for this connection, so it goes before the connection is
        // closed.
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }
    // Gives the first keycode that carries the symbol, or 0 when there is no list. The list is the
    // caller's to free.
    xcb_keycode_t code(xcb_keysym_t sym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, sym);
        const xcb_keycode_t first = codes ? codes[0] : 0;
        std::free(codes);
        return first;
    }
    // The checked request waits for the server's verdict, so true means this client now holds the
    // grab. The grab lasts as long as the connection.
    bool grabCombination() {
        const auto mods = static_cast<std::uint16_t>(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
        xcb_generic_error_t* error =
            xcb_request_check(connection_, xcb_grab_key_checked(connection_, 1, root_, mods, code(lSym),
                                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    // delay: milliseconds the server waits before the event, so it carries a later time stamp.
    void key(xcb_keysym_t sym, bool press, std::uint32_t delay = 0) {
        xcb_test_fake_input(connection_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code(sym), delay, XCB_NONE,
                            0, 0, 0);
        xcb_flush(connection_);
    }
    // Presses and releases the whole combination, a little after the last key event; a press at the
    // very moment of a release reads as auto-repeat.
    void typeCombination() {
        for (xcb_keysym_t sym : {controlSym, altSym, superSym, lSym}) {
            key(sym, true, sym == controlSym ? 5 : 0);
        }
        // Releases run in reverse, so the letter goes up while the modifiers are still held.
        for (xcb_keysym_t sym : {lSym, superSym, altSym, controlSym}) {
            key(sym, false);
        }
        xcb_aux_sync();
    }
    void tap(xcb_keysym_t sym) {
        key(sym, true);
        key(sym, false);
        xcb_aux_sync();
    }

private:
    // Waits for a reply to a cheap query. The server handles one client's requests in order, so
    // the key events sent before it have been taken in by then.
    void xcb_aux_sync() {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_key_symbols_t* symbols_;
};

class XcbHotkeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here keeps the test body from running, which is why the tests dereference
        // display() without checking it.
        if (!server.display()) {
            GTEST_SKIP() << "Xvfb did not start";
        }
    }
    // Feeds the service's readable events until count presses arrived or the time is up.
    void waitForPresses(int count, std::chrono::milliseconds limit = std::chrono::seconds(3)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (presses < count && std::chrono::steady_clock::now() < end) {
            // A failed ASSERT only leaves this helper. The service is expected to watch exactly
            // one descriptor, its X connection.
            ASSERT_EQ(loop.watched().size(), 1u);
            pollfd p{loop.watched().begin()->first, POLLIN, 0};
            // Waiting in slices of 50 ms lets the loop look at the deadline again even when no
            // event comes.
            if (::poll(&p, 1, 50) == 1) {
                loop.readable(p.fd);
            }
        }
    }

    test::Xvfb server;
    test::FakeLoop loop;
    int presses = 0;
};

TEST_F(XcbHotkeyTest, PressesReachTheHandlerAlsoWithNumLockOn) {
    XcbHotkeyService service(loop, server.display(), false);
    Hotkey hotkey(service);
    hotkey.onPress = [this] { ++presses; };
    ASSERT_EQ(hotkey.registerHotkey(), 0);
    ASSERT_TRUE(hotkey.isRegistered());

    OtherClient typist(*server.display());
    EXPECT_FALSE(typist.grabCombination()) << "the combination is ours now";
    typist.typeCombination();
    waitForPresses(1);
    EXPECT_EQ(presses, 1);

    // Num Lock stays on for the rest of this test. X matches a key grab against the exact modifier
    // state, so a grab for the bare combination alone would miss this press.
    typist.tap(numLockSym);
    typist.typeCombination();
    waitForPresses(2);
    EXPECT_EQ(presses, 2);

    // The key without the combination's modifiers is not ours: only the combination after it counts.
    typist.tap(lSym);
    typist.typeCombination();
    // Asks for one press more than expected, so the wait runs its full half second and a stray
    // extra press would be counted.
    waitForPresses(4, std::chrono::milliseconds(500));
    EXPECT_EQ(presses, 3);
}

TEST_F(XcbHotkeyTest, TakenByAnotherClientUntilItLetsGo) {
    auto other = std::make_unique<OtherClient>(*server.display());
    ASSERT_TRUE(other->grabCombination());

    XcbHotkeyService service(loop, server.display(), false);
    Hotkey hotkey(service);
    EXPECT_EQ(hotkey.registerHotkey(), 10) << "BadAccess";
    EXPECT_FALSE(hotkey.isRegistered());

    // Closing the connection makes the server drop its grabs. The same Hotkey object can then
    // register after its earlier failure.
    other.reset();
    EXPECT_EQ(hotkey.registerHotkey(), 0);
    EXPECT_TRUE(hotkey.isRegistered());
}

TEST(XcbHotkey, NoX11ServerGivesANonZeroStatus) {
    test::FakeLoop loop;
    XcbHotkeyService noDisplay(loop, std::nullopt, false);
    EXPECT_EQ(noDisplay.registerKey({'l', HotkeyModifier::control}), XcbHotkeyService::noDisplay);
    XcbHotkeyService wayland(loop, ":0", true);
    EXPECT_EQ(wayland.registerKey({'l', HotkeyModifier::control}), XcbHotkeyService::noDisplay);
    // Relies on no X server answering at this display number.
    XcbHotkeyService unreachable(loop, ":4095", false);
    EXPECT_EQ(unreachable.registerKey({'l', HotkeyModifier::control}), XcbHotkeyService::noDisplay);
    // None of the three refusals may leave a descriptor behind in the loop.
    EXPECT_TRUE(loop.watched().empty());

    // Either a non-empty first value or "wayland" as the second is enough. An empty first value
    // counts as not set.
    EXPECT_TRUE(waylandSession("wayland-0", std::nullopt));
    EXPECT_TRUE(waylandSession(std::nullopt, "wayland"));
    EXPECT_FALSE(waylandSession("", "x11"));
    EXPECT_FALSE(waylandSession(std::nullopt, std::nullopt));
}

} // namespace
} // namespace owl
