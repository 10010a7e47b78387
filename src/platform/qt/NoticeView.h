#pragma once

#include "platform/NoticePanel.h"

#include <QFont>
#include <QWidget>

class QPainter;

namespace owl {

// The fonts of a notice's title (16 points, semibold) and message (12 points).
QFont noticeFont(NoticePanel::Text kind);

// Paints a notice at the painter's origin: the rounded dark body with its icon and two lines, and
// the pointer above it when the notice is anchored. There is no blur material on Linux desktops,
// so the body's tint alone stands for it.
void paintNotice(QPainter& painter, const Notice& notice);
// The notice's whole size in points, pointer included.
QSize noticeSize(const Notice& notice);

// The window of one notice: frameless, translucent, never focused, transparent for the mouse,
// above other windows and outside any workspace.
class NoticeWindow final : public QWidget {
public:
    explicit NoticeWindow(Notice notice);
    const Notice& notice() const { return notice_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Notice notice_;
};

} // namespace owl
