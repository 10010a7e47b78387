/*
 * Picks between Qt's own choice of platform, X11 through "xcb", and no display at all. The checks
 * run in order, so a platform set by the user wins before any compositor, server or plugin is
 * considered.
 */
#include "linux/DisplayChoice.h"

namespace owl {

DisplayChoice chooseDisplay(const DisplayFacts& facts) {
    if (facts.platformSet) {
        return {};
    }
    if (facts.wayland && !facts.waylandPlugin) {
        if (facts.x11) {
            return {false, "xcb",
                    "display: Qt's Wayland plugin is missing (package qt6-wayland), drawing through Xwayland "
                    "instead"};
        }
        return {true, std::nullopt,
                "display: Qt's Wayland plugin is missing (package qt6-wayland) and no X11 server runs, so "
                "Owlstay runs without its tray; install qt6-wayland to see it"};
    }
    if (!facts.wayland && !facts.x11) {
        return {true, std::nullopt, ""};
    }
    return {};
}

} // namespace owl
