#include "ui/HudLayout.h"

#include <algorithm>
#include <cmath>

namespace owl::HudLayout {

std::optional<ScreenChoice> chooseScreen(const std::vector<Screen>& screens, std::optional<std::size_t> main,
                                         std::optional<Point> mouse, std::optional<Rect> anchor) {
    if (anchor) {
        for (std::size_t i = 0; i < screens.size(); ++i) {
            if (screens[i].frame.intersects(*anchor)) {
                return ScreenChoice{i, true};
            }
        }
    }
    if (mouse) {
        for (std::size_t i = 0; i < screens.size(); ++i) {
            if (screens[i].frame.contains(*mouse)) {
                return ScreenChoice{i, false};
            }
        }
    }
    if (main && *main < screens.size()) {
        return ScreenChoice{*main, false};
    }
    if (!screens.empty()) {
        return ScreenChoice{0, false};
    }
    return std::nullopt;
}

double bodyWidth(double titleFit, double messageFit) {
    double fit = std::max(titleFit, messageFit);
    // A text the platform could not measure must not make the notice vanish or grow without end.
    if (!std::isfinite(fit) || fit < 0) {
        fit = std::isnan(fit) || fit < 0 ? 0 : maximumWidth;
    }
    return std::min(maximumWidth, std::ceil(fit) + textLeft + textRight);
}

int messageLines(double messageFit) {
    const double room = maximumWidth - textLeft - textRight;
    if (!std::isfinite(messageFit) || messageFit <= room) {
        return 1;
    }
    // Words wrap where they end, so a wrapped line holds about nine tenths of its width.
    const double lines = std::ceil(messageFit / (room * 0.9));
    return static_cast<int>(std::min<double>(lines, mostMessageLines));
}

double bodyHeightFor(int lines) {
    return bodyHeight + (std::clamp(lines, 1, mostMessageLines) - 1) * messageLineHeight;
}

double pointerCentre(double offset, double width) {
    return std::min(std::max(offset, pointerInset), width - pointerInset);
}

namespace {

// A top edge that keeps height inside the visible frame; the top wins when it cannot fit.
double insideVertically(const Rect& visible, double y, double height) {
    return std::max(std::min(y, visible.bottom() - height), visible.top());
}

} // namespace

Placement placeFree(const Screen& screen, double width, int lines) {
    const double height = bodyHeightFor(lines);
    const double x = screen.visibleFrame.midX() - width / 2;
    const double y = insideVertically(screen.visibleFrame, screen.frame.top() + topGap, height);
    return {Rect{x, y, width, height}, std::nullopt, false};
}

Placement placeAnchored(const Screen& screen, double width, const Rect& anchor, int lines) {
    const Rect& visible = screen.visibleFrame.empty() ? screen.frame : screen.visibleFrame;
    double x = anchor.midX() - width / 2;
    // Left bound first: a notice wider than the screen keeps its right margin.
    x = std::max(x, visible.left() + edgeMargin);
    x = std::min(x, visible.right() - edgeMargin - width);
    const double height = bodyHeightFor(lines) + pointerHeight;
    // An icon in the lower half sits in a bottom panel: the notice stands above it, as one hanging
    // under it would run off the screen.
    const bool above = anchor.midY() > screen.frame.midY();
    const double y = above ? anchor.top() - tipGap - height : anchor.bottom() + tipGap;
    return {Rect{x, insideVertically(visible, y, height), width, height},
            pointerCentre(anchor.midX() - x, width), above};
}

double bodyTop(bool withPointer, bool pointerBelow) {
    return withPointer && !pointerBelow ? pointerHeight : 0;
}

Rect titleFrame(double width) {
    return {textLeft, 10, width - textLeft - textRight, 22};
}

Rect messageFrame(double width, int lines) {
    return {textLeft, 34, width - textLeft - textRight, 18 + (bodyHeightFor(lines) - bodyHeight)};
}

std::array<Point, 3> pointerTriangle(double c) {
    const double base = pointerHeight + pointerOverlap;
    return {Point{c - pointerHalfWidth, base}, Point{c, 0}, Point{c + pointerHalfWidth, base}};
}

std::array<Point, 3> pointerTriangleBelow(double c, int lines) {
    const double body = bodyHeightFor(lines);
    const double base = body - pointerOverlap;
    const double tip = body + pointerHeight;
    return {Point{c - pointerHalfWidth, base}, Point{c, tip}, Point{c + pointerHalfWidth, base}};
}

} // namespace owl::HudLayout
