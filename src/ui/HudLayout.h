#pragma once

#include "platform/Geometry.h"
#include "platform/Screens.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace owl {

// Where a notice goes and how big it is. The body is a fixed-height bar; a notice anchored under
// the status item sits in a taller container whose top holds a pointer at the icon. Body
// coordinates have their origin at the body's top left.
namespace HudLayout {

inline constexpr double maximumWidth = 640;
inline constexpr double bodyHeight = 64;
inline constexpr double topGap = 70;    // from the top of the screen to the notice
inline constexpr double edgeMargin = 8; // an anchored notice keeps this far inside the screen
inline constexpr double tipGap = 2;     // between the icon's bottom and the pointer's tip
inline constexpr double pointerHeight = 9;
inline constexpr double pointerHalfWidth = 10;
inline constexpr double pointerInset = 27; // the pointer's centre stays this far from the body's ends
inline constexpr double pointerOverlap = 0.5;
inline constexpr double textLeft = 66;
inline constexpr double textRight = 18;
inline constexpr double cornerRadius = 16;
inline constexpr double borderWidth = 0.5;
inline constexpr Point iconCentre{36, 32};
inline constexpr double titleSize = 16;   // points, semibold
inline constexpr double messageSize = 12; // points
inline constexpr double sunArtWidth = 36;
inline constexpr double moonArtSize = 26;
// A message too long for one line wraps onto a second and a third, each this much taller; beyond
// that it is cut with an ellipsis.
inline constexpr int mostMessageLines = 3;
inline constexpr double messageLineHeight = 16;

struct ScreenChoice {
    std::size_t index = 0;
    bool anchored = false; // the anchor lies on this screen, so the notice hangs under it
};

// The screen for a notice: the first whose frame meets the anchor; else the first holding the
// mouse pointer; else the main screen; else the first. None without screens.
std::optional<ScreenChoice> chooseScreen(const std::vector<Screen>& screens, std::optional<std::size_t> main,
                                         std::optional<Point> mouse, std::optional<Rect> anchor);

// The body width for the two texts' fitting widths: the wider, rounded up, plus the margins, at
// most maximumWidth.
double bodyWidth(double titleFit, double messageFit);

// The lines a message needs for its fitting width in a body at most maximumWidth wide, 1 to
// mostMessageLines (a wrapped line rarely fills its width, hence some slack).
int messageLines(double messageFit);

// The body's height for a message of that many lines.
double bodyHeightFor(int lines);

// Where the pointer's centre sits for an offset from the body's left edge, kept pointerInset from
// both ends of a body width wide.
double pointerCentre(double offset, double width);

struct Placement {
    Rect frame;                    // the whole notice on screen, pointer included
    std::optional<double> pointer; // the pointer's centre from the body's left edge, when anchored
    bool pointerBelow = false;     // the notice stands above the anchor, its pointer under the body
};

// Centred on the visible frame, 70 points below the screen's top, and inside the visible frame.
Placement placeFree(const Screen& screen, double width, int lines = 1);
// Hanging under anchor, or standing above it when the anchor is in the screen's lower half (a bottom
// panel); always inside the visible frame, edgeMargin from its sides; pointer at the anchor's middle.
Placement placeAnchored(const Screen& screen, double width, const Rect& anchor, int lines = 1);

// The body's top inside a notice: under the pointer when there is one above it.
double bodyTop(bool withPointer, bool pointerBelow = false);
Rect titleFrame(double width);
Rect messageFrame(double width, int lines = 1);
// The pointer triangle for a centre c, in notice coordinates: left base, tip, right base.
std::array<Point, 3> pointerTriangle(double c);
// The same for a pointer under the body, pointing down: left base, tip, right base.
std::array<Point, 3> pointerTriangleBelow(double c, int lines = 1);

} // namespace HudLayout

} // namespace owl
