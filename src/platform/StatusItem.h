#pragma once

#include "platform/ScreenRect.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace owl {

struct Menu;
struct MenuItem;

// What the platform can measure about the icon's window, for judging whether it can be seen.
struct IconFacts {
    int majorVersion = 0;          // the operating system's major version
    bool measurable = true;        // false when the desktop does not say where the icon is
    bool windowVisible = false;    // the window is on screen and not covered
    bool midpointOnScreen = false; // its midpoint lies on some screen
};

// The app's icon in the menu bar (system tray) and the menu that drops from it.
class StatusItem {
public:
    virtual ~StatusItem() = default;
    // Shows the icon named symbol: "sun", "moon" or "questionmark.circle".
    virtual void setImage(std::string_view symbol) = 0;
    // Sets the tool tip and the accessibility label.
    virtual void setToolTip(const std::string& text) = 0;
    // The tool tip now set; empty when none.
    virtual std::string toolTip() const = 0;
    // Presents menu from now on; willOpen runs each time before it drops down. Called once.
    // Choosing an item calls its action with the item.
    virtual void attach(Menu& menu, std::function<void()> willOpen) = 0;
    // Brings the presentation in step with the items' titles, states, flags and keys.
    virtual void sync() = 0;
    // The icon window's facts; absent when there is no icon or no window for it.
    virtual std::optional<IconFacts> iconFacts() const = 0;
    // The icon window's screen rectangle; absent when unknown.
    virtual std::optional<ScreenRect> iconFrame() const = 0;
    // Whether the desktop has nowhere to show the icon at all (no tray, no StatusNotifierItem host).
    virtual bool hostMissing() const { return false; }
};

} // namespace owl
