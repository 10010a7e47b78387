/*
 * Turns Qt's screen list, primary screen and cursor position into the program's own rectangles,
 * index and point. Each query first checks for a QGuiApplication and gives an empty result without
 * one. The index from mainScreen() follows the same Qt list order that screens() copies, so the
 * two match only while the displays stay unchanged.
 */
#include "qt/QtScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace owl {

namespace {

bool guiAvailable() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

Rect rect(const QRect& r) {
    return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}

} // namespace

std::vector<Screen> QtScreens::screens() const {
    std::vector<Screen> out;
    if (!guiAvailable()) {
        return out;
    }
    for (const QScreen* screen : QGuiApplication::screens()) {
        out.push_back({rect(screen->geometry()), rect(screen->availableGeometry())});
    }
    return out;
}

std::optional<std::size_t> QtScreens::mainScreen() const {
    if (!guiAvailable()) {
        return std::nullopt;
    }
    const auto all = QGuiApplication::screens();
    const auto index = all.indexOf(QGuiApplication::primaryScreen());
    // indexOf gives -1 when the primary screen is not in the list.
    if (index < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(index);
}

std::optional<Point> QtScreens::mouseLocation() const {
    if (!guiAvailable() || QGuiApplication::screens().isEmpty()) {
        return std::nullopt;
    }
    const QPoint at = QCursor::pos();
    return Point{double(at.x()), double(at.y())};
}

} // namespace owl
