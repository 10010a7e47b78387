#pragma once

#include "platform/HotkeyService.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace owl {

class Loop;

// Global hot keys on an X11 display: a passive grab of the key on the root window, once plain and
// once with each mix of Caps Lock and Num Lock, so the locks do not hide presses. Events are read
// on the main thread through the loop.
class XcbHotkeyService final : public HotkeyService {
public:
    // Status when there is no X server to grab keys on (no display, or a Wayland session whose
    // X server only sees X11 windows' keys).
    static constexpr std::int32_t noDisplay = HotkeyStatus::noService;

    // display is the X display name ($DISPLAY), absent when unset; wayland tells whether the session
    // is a Wayland one. Connects on the first registration.
    XcbHotkeyService(Loop& loop, std::optional<std::string> display, bool wayland);
    ~XcbHotkeyService() override;
    XcbHotkeyService(const XcbHotkeyService&) = delete;
    XcbHotkeyService& operator=(const XcbHotkeyService&) = delete;

    void installHandler(std::function<void()> onPress) override;
    // 0 when every variant is grabbed; else the X error of the first refused grab (10, BadAccess,
    // when another client holds the combination) or noDisplay.
    std::int32_t registerKey(const HotkeyCombo& combo) override;
    // A grab that succeeded holds for the connection's life.
    bool bound() const override { return true; }

private:
    struct Grab {
        std::uint8_t keycode;
        std::uint16_t modifiers; // without the lock masks
    };
    bool connect();
    void readEvents();

    Loop& loop_;
    std::optional<std::string> display_;
    bool wayland_;
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    int fd_ = -1;
    std::uint16_t lockMasks_ = 0;
    std::vector<Grab> grabs_;
    std::function<void()> onPress_;
    bool saidNoService_ = false;
    std::optional<std::uint32_t> lastRelease_; // time of the last release of a grabbed key
};

// Whether the desktop session runs on Wayland, from $WAYLAND_DISPLAY and $XDG_SESSION_TYPE.
bool waylandSession(const std::optional<std::string>& waylandDisplay,
                    const std::optional<std::string>& sessionType);

} // namespace owl
