/*
 * Picks the ink for the tray glyph by weighing how strongly black and white contrast with the
 * panel, and tells which hosts tint icons themselves. Channels go through linear light to
 * luminance and then to a ratio; no state is kept.
 */
#include "ui/TrayInk.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace owl::TrayInk {

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

constexpr Rgb black{0, 0, 0};
constexpr Rgb white{1, 1, 1};

} // namespace

double luminance(const Rgb& colour) {
    return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

double contrast(const Rgb& a, const Rgb& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Choice choose(std::optional<Rgb> trayForeground, std::optional<Rgb> panelBackground) {
    if (trayForeground) {
        return {*trayForeground, false};
    }
    if (panelBackground) {
        // A tie goes to black. For a grey of 0.5 the luminance is about 0.214, so black scores
        // 5.28 against white's 3.98.
        return {contrast(black, *panelBackground) >= contrast(white, *panelBackground) ? black : white,
                false};
    }
    return {white, true};
}

bool hostRecolours(std::string_view watcherProgram) {
    // KDE's watcher lives in kded, its host in plasmashell; GNOME's in the shell with its AppIndicator
    // extension.
    constexpr std::array<std::string_view, 4> recolouring = {"gnome-shell", "plasmashell", "kded5", "kded6"};
    return std::find(recolouring.begin(), recolouring.end(), watcherProgram) != recolouring.end();
}

} // namespace owl::TrayInk
