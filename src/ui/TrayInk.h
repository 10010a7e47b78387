#pragma once

#include <optional>
#include <string_view>

namespace owl {

// The colour of the tray glyph, chosen for the panel it sits on rather than the app's palette: an
// icon drawn in the palette's text colour vanishes on a dark panel under a light theme.
namespace TrayInk {

// A colour with channels from 0 to 1.
struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Relative luminance and the contrast ratio of two colours, as the accessibility guidelines define them.
double luminance(const Rgb& colour);
double contrast(const Rgb& a, const Rgb& b);

struct Choice {
    Rgb ink;
    bool outline = false; // draw a contrasting outline around the glyph: the panel is unknown
};

// The tray's own foreground colour when it says one; else black or white, whichever stands out more
// from the panel's background behind the icon; else white with a dark outline, which shows on any panel.
Choice choose(std::optional<Rgb> trayForeground, std::optional<Rgb> panelBackground);

// Whether the StatusNotifierItem host that keeps the watcher (by its program's name) recolours a symbolic
// theme icon to its panel, as GNOME Shell and KDE Plasma do. Others (swaybar, waybar, panels not known
// here) draw an icon as it is, so they get the glyph drawn in an ink that shows on any panel.
bool hostRecolours(std::string_view watcherProgram);

} // namespace TrayInk

} // namespace owl
