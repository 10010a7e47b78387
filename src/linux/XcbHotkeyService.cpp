/*
 * Grabs key combinations on the X root window and calls one handler when they are pressed. The
 * first registerKey() opens the connection and has the loop watch its socket; each call then
 * translates the combination into keycodes and a modifier mask and grabs it under every lock
 * state. readEvents() later strips the lock bits from each key event and compares the rest with
 * grabs_. The lock masks found at registration are therefore shared with event matching, and a
 * lost connection ends the watching for good.
 */
#include "linux/XcbHotkeyService.h"

#include "platform/Loop.h"
#include "system/Log.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

namespace owl {

namespace {

constexpr xcb_keysym_t numLockSym = 0xff7f;
constexpr xcb_keysym_t altSym = 0xffe9;   // Alt_L
constexpr xcb_keysym_t superSym = 0xffeb; // Super_L

template <typename T>
struct FreeDeleter {
    // xcb hands out replies and errors allocated with malloc, so delete would be the wrong way to
    // free them.
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter<T>>;

// Every keycode that produces sym, in the server's keyboard map.
std::vector<xcb_keycode_t> keycodesOf(xcb_key_symbols_t* symbols, xcb_keysym_t sym) {
    std::vector<xcb_keycode_t> codes;
    XcbReply<xcb_keycode_t> list(xcb_key_symbols_get_keycode(symbols, sym));
    // The list ends with XCB_NO_SYMBOL, and is null when no key produces the symbol.
    for (const xcb_keycode_t* code = list.get(); code && *code != XCB_NO_SYMBOL; ++code) {
        codes.push_back(*code);
    }
    return codes;
}

// The modifier mask a key is mapped to (Num Lock to Mod2, Super to Mod4 on most keymaps), or fallback.
std::uint16_t maskOf(xcb_connection_t* connection, xcb_key_symbols_t* symbols, xcb_keysym_t sym,
                     std::uint16_t fallback) {
    const std::vector<xcb_keycode_t> wanted = keycodesOf(symbols, sym);
    XcbReply<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!map || wanted.empty()) {
        return fallback;
    }
    // The reply is a flat table of eight rows, Shift, Lock, Control and Mod1 to Mod5, with
    // perModifier keycodes in each. With 4 per row, Mod2 is row 4, its keycodes sit at 16 to 19,
    // and a match there returns 1 << 4 = 0x10.
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            for (xcb_keycode_t w : wanted) {
                // Zero marks an unused slot in the table.
                if (code != 0 && code == w) {
                    return static_cast<std::uint16_t>(1u << modifier);
                }
            }
        }
    }
    return fallback;
}

xcb_keysym_t keysymOf(char key) {
    // Latin letters: the keysym is the lower-case code.
    return static_cast<xcb_keysym_t>(static_cast<unsigned char>(key));
}

} // namespace

bool waylandSession(const std::optional<std::string>& waylandDisplay,
                    const std::optional<std::string>& sessionType) {
    // An absent sessionType compares unequal to "wayland", so two unset variables mean no Wayland.
    return (waylandDisplay && !waylandDisplay->empty()) || sessionType == "wayland";
}

XcbHotkeyService::XcbHotkeyService(Loop& loop, std::optional<std::string> display, bool wayland)
    : loop_(loop), display_(std::move(display)), wayland_(wayland) {}

XcbHotkeyService::~XcbHotkeyService() {
    if (connection_) {
        // fd_ is -1 once readEvents() has stopped the watch. Otherwise the watch must end before
        // the disconnect closes the descriptor.
        if (fd_ >= 0) {
            loop_.stopWatching(fd_);
        }
        xcb_disconnect(connection_);
    }
}

void XcbHotkeyService::installHandler(std::function<void()> onPress) {
    onPress_ = std::move(onPress);
}

bool XcbHotkeyService::connect() {
    if (connection_) {
        // A connection that failed later stays in connection_, so this reports false from then on
        // instead of connecting again.
        return !xcb_connection_has_error(connection_);
    }
    if (wayland_ || !display_ || display_->empty()) {
        return false;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display_->c_str(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    // The display name may pick a screen: ":0.1" sets screenNumber to 1, and the loop steps to
    // that screen's root window. Running out of screens leaves rem at 0.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return false;
    }
    // Members are set only after the last check, so a failed attempt leaves the object unconnected
    // and the next registration tries again.
    connection_ = connection;
    root_ = screens.data->root;
    fd_ = xcb_get_file_descriptor(connection_);
    loop_.watchReadable(fd_, [this] { readEvents(); });
    return true;
}

std::int32_t XcbHotkeyService::registerKey(const HotkeyCombo& combo) {
    if (!connect()) {
        if (!saidNoService_) {
            log(wayland_ ? "hotkey: no global shortcut service on this desktop (Wayland, no X11 grab)"
                         : "hotkey: no global shortcut service on this desktop (no X display)");
            saidNoService_ = true;
        }
        return noDisplay;
    }
    std::unique_ptr<xcb_key_symbols_t, void (*)(xcb_key_symbols_t*)> symbols(
        xcb_key_symbols_alloc(connection_), xcb_key_symbols_free);
    if (!symbols) {
        return noDisplay;
    }
    std::uint16_t modifiers = 0;
    if (combo.modifiers & HotkeyModifier::control) {
        modifiers |= XCB_MOD_MASK_CONTROL;
    }
    if (combo.modifiers & HotkeyModifier::option) {
        modifiers |= maskOf(connection_, symbols.get(), altSym, XCB_MOD_MASK_1);
    }
    if (combo.modifiers & HotkeyModifier::command) {
        modifiers |= maskOf(connection_, symbols.get(), superSym, XCB_MOD_MASK_4);
    }
    // A fallback of 0 means that no modifier carries Num Lock, and its variants are left out
    // below.
    const std::uint16_t numLock = maskOf(connection_, symbols.get(), numLockSym, 0);
    lockMasks_ = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock);
    const std::vector<xcb_keycode_t> keycodes = keycodesOf(symbols.get(), keysymOf(combo.key));
    if (keycodes.empty()) {
        log("hotkey: the keyboard map has no key for \"" + std::string(1, combo.key) + "\"");
        return XCB_VALUE;
    }

    // A grab matches the modifier state exactly, so each lock state needs its own. For Control and
    // Alt on Mod1 (0x0c) with Num Lock on Mod2 (0x10), the masks are 0x0c, 0x0e, 0x1c and 0x1e.
    std::vector<std::uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (numLock != 0) {
        variants.push_back(numLock);
        variants.push_back(static_cast<std::uint16_t>(numLock | XCB_MOD_MASK_LOCK));
    }
    std::vector<std::pair<xcb_keycode_t, std::uint16_t>> made;
    std::int32_t status = 0;
    for (xcb_keycode_t keycode : keycodes) {
        for (std::uint16_t lock : variants) {
            const auto mask = static_cast<std::uint16_t>(modifiers | lock);
            // The checked form with xcb_request_check waits for the server's verdict on each grab,
            // so a refusal is known before the next one is tried.
            const xcb_void_cookie_t cookie = xcb_grab_key_checked(connection_, 1, root_, mask, keycode,
                                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            XcbReply<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
            if (error) {
                status = error->error_code;
                break;
            }
            made.emplace_back(keycode, mask);
        }
        if (status != 0) {
            break;
        }
    }
    if (status != 0) {
        // All or nothing: a half-made grab would steal the key from its owner under some locks.
        for (const auto& [keycode, mask] : made) {
            xcb_ungrab_key(connection_, keycode, root_, mask);
        }
        xcb_flush(connection_);
        return status;
    }
    // Stored without lock bits, one entry per keycode, because readEvents() removes those bits
    // before comparing.
    for (xcb_keycode_t keycode : keycodes) {
        grabs_.push_back({keycode, modifiers});
    }
    xcb_flush(connection_);
    return 0;
}

void XcbHotkeyService::readEvents() {
    // Drains the queue, since xcb may have read several events from the socket in one go and the
    // loop would not be woken for those already in memory.
    while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
        XcbReply<xcb_generic_event_t> event(raw);
        // The top bit only marks events sent by another client with SendEvent.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
            continue;
        }
        // Key press and release events have the same layout, so one cast serves both.
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
        const auto state = static_cast<std::uint16_t>(key->state & ~lockMasks_);
        bool ours = false;
        for (const Grab& grab : grabs_) {
            // The low eight bits are the modifiers; pressed mouse buttons and the keyboard group
            // lie above them. With the masks above, a press with state 0x11c loses Num Lock (0x10)
            // and the button bit 0x100, leaving 0x0c, which matches.
            ours = ours || (grab.keycode == key->detail && grab.modifiers == (state & 0xff));
        }
        if (!ours) {
            continue;
        }
        if (type == XCB_KEY_RELEASE) {
            lastRelease_ = key->time;
            continue;
        }
        // Auto-repeat sends a release and a press with the same time stamp; only a real press counts.
        const bool repeat = lastRelease_ == key->time;
        // Forgotten after each press, so a release is compared with the next press alone.
        lastRelease_.reset();
        if (!repeat && onPress_) {
            onPress_();
        }
    }
    if (xcb_connection_has_error(connection_)) {
        log("hotkey: lost the X server connection");
        // A closed socket stays readable and would wake the loop without end. The -1 keeps the
        // destructor from stopping the watch twice.
        loop_.stopWatching(fd_);
        fd_ = -1;
    }
}

} // namespace owl
