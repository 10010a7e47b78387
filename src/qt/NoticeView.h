#pragma once

#include "platform/NoticePanel.h"

#include <QFont>
#include <QWidget>

class QPainter;
class QRegion;

namespace owl {

// The fonts of a notice's title (16 points, semibold) and message (12 points).
QFont noticeFont(NoticePanel::Text kind);

// Paints a notice at the painter's origin: the rounded dark body with its icon and two lines, and
// the pointer above it when the notice is anchored. There is no blur material on Linux desktops,
// so the body's tint alone stands for it.
void paintNotice(QPainter& painter, const Notice& notice);
// The notice's whole size in points, pointer included.
QSize noticeSize(const Notice& notice);
// The pixels a notice covers: its rounded body and its pointer. Without a compositor a window has no
// transparency, so this shape cuts the window instead (no dark square corners).
QRegion noticeShape(const Notice& notice);
// Whether the X11 display has a compositing manager, which gives windows real transparency. Other
// platforms (Wayland, offscreen) composite by nature.
bool compositorRunning();

// The window of one notice: frameless, translucent, never focused, transparent for the mouse,
// above other windows and outside any workspace.
class NoticeWindow final : public QWidget {
public:
    // shaped cuts the window to the notice's shape, for displays without a compositor.
    NoticeWindow(Notice notice, bool shaped);
    const Notice& notice() const { return notice_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Notice notice_;
};

} // namespace owl
