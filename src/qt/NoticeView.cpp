/*
 * Draws a notice and works out its size, its outline and its window. All three take their measures
 * from the same HudLayout functions, so a change to the geometry in one must be made in the
 * others, or the mask no longer fits the picture. The window fixes its size when built, cuts
 * itself to the outline if told to, and draws the notice it keeps on each paint event. The
 * compositor check asks the X server whether real transparency is available, which is what decides
 * if cutting is needed.
 */
#include "qt/NoticeView.h"

#include "qt/GlyphPainter.h"
#include "ui/GlyphGeometry.h"
#include "ui/HudLayout.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTextLayout>

#include <xcb/xcb.h>

#include <cstdlib>

#include <cmath>

namespace owl {

namespace {

const Glyph::Color& tint() {
    static const Glyph::Color made = Glyph::color(0x0E1430, 0.85);
    return made;
}

const Glyph::Color& pointerFill() {
    static const Glyph::Color made = Glyph::color(0x0E1430, 0.95);
    return made;
}

const Glyph::Color& messageColor() {
    static const Glyph::Color made = Glyph::color(0xA9AFC8, 1);
    return made;
}

const Glyph::Color& border() {
    static const Glyph::Color made = Glyph::color(0xFFFFFF, 0.12);
    return made;
}

QRectF qRect(const Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

void paintLine(QPainter& painter, const std::string& text, NoticePanel::Text kind, const Rect& frame,
               const Glyph::Color& color) {
    const QFont font = noticeFont(kind);
    const QString elided =
        QFontMetricsF(font).elidedText(QString::fromStdString(text), Qt::ElideRight, frame.width);
    painter.setFont(font);
    painter.setPen(GlyphPainter::qColor(color));
    painter.drawText(qRect(frame), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
}

// The message over its lines, word by word; what the last line cannot hold is cut with an ellipsis.
void paintWrapped(QPainter& painter, const std::string& text, const Rect& frame, int lines,
                  const Glyph::Color& color) {
    const QFont font = noticeFont(NoticePanel::Text::message);
    const QString all = QString::fromStdString(text);
    const QFontMetricsF metrics(font);
    const double step = HudLayout::messageLineHeight;
    // Centres the block of lines in the frame: two lines of 16 in a frame 40 high start 4 below
    // its top.
    const double firstTop = frame.y + (frame.height - step * lines) / 2;
    painter.setFont(font);
    painter.setPen(GlyphPainter::qColor(color));
    QTextLayout layout(all, font);
    layout.beginLayout();
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        // A text that ends early yields no further line, so fewer lines than allowed are drawn and
        // they stay at the top of the block.
        if (!line.isValid()) {
            break;
        }
        // The width must be set before textStart and textLength are read, since it decides where
        // the line breaks and where the next one begins.
        line.setLineWidth(frame.width);
        const bool last = i + 1 == lines;
        // The last line is given all the text that remains, not just its own share, so that
        // elidedText sees the overflow and adds the ellipsis. Earlier lines take exactly what the
        // layout put in them.
        const QString piece =
            last ? metrics.elidedText(all.mid(line.textStart()).simplified(), Qt::ElideRight, frame.width)
                 : all.mid(line.textStart(), line.textLength()).trimmed();
        painter.drawText(QRectF(frame.x, firstTop + i * step, frame.width, step),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece);
    }
    layout.endLayout();
}

void paintIcon(QPainter& painter, bool awake) {
    using namespace HudLayout;
    // The art is painted from its top left corner, so the origin moves to half its width and
    // height before iconCentre. The restore below undoes the move for the text that follows.
    painter.save();
    if (awake) {
        const double height = Glyph::SunArt::heightFor(sunArtWidth);
        painter.translate(iconCentre.x - sunArtWidth / 2, iconCentre.y - height / 2);
        GlyphPainter::paintSunArt(painter, Glyph::moonlight(), sunArtWidth);
    } else {
        painter.translate(iconCentre.x - moonArtSize / 2, iconCentre.y - moonArtSize / 2);
        GlyphPainter::paintMoonArt(painter, Glyph::lavender(), moonArtSize);
    }
    painter.restore();
}

} // namespace

QFont noticeFont(NoticePanel::Text kind) {
    // Takes the desktop's own font family and sets the size in pixels, so the font's point size
    // and the screen's dpi do not alter the layout. The cast drops any fraction of the size.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (kind == NoticePanel::Text::title) {
        font.setPixelSize(static_cast<int>(HudLayout::titleSize));
        font.setWeight(QFont::DemiBold);
    } else {
        font.setPixelSize(static_cast<int>(HudLayout::messageSize));
        font.setWeight(QFont::Normal);
    }
    return font;
}

// Rounded up so that no part of the notice is lost: a width of 300.2 gives 301. The pointer adds
// its height whether it sits above or below the body.
QSize noticeSize(const Notice& notice) {
    const double height =
        HudLayout::bodyHeightFor(notice.lines) + (notice.pointer ? HudLayout::pointerHeight : 0);
    return {static_cast<int>(std::ceil(notice.width)), static_cast<int>(std::ceil(height))};
}

void paintNotice(QPainter& painter, const Notice& notice) {
    using namespace HudLayout;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The body's offset from the top of the notice. After the translate, y = 0 is the body's upper
    // edge, which the text frames and the icon count from.
    const double top = bodyTop(notice.pointer.has_value(), notice.pointerBelow);
    painter.translate(0, top);

    const QRectF body(0, 0, notice.width, bodyHeightFor(notice.lines));
    QPainterPath rounded;
    rounded.addRoundedRect(body, cornerRadius, cornerRadius);
    painter.save();
    // Keeps the tint, icon and text inside the rounded corners. The clip ends with the restore
    // before the border, since the pointer is drawn outside the body.
    painter.setClipPath(rounded);
    painter.fillPath(rounded, GlyphPainter::qColor(tint()));
    painter.save();
    // The icon's place is laid out for a body of the standard height, so a taller one moves it
    // down by half the difference: 20 more in height moves it by 10.
    painter.translate(0, (bodyHeightFor(notice.lines) - bodyHeight) / 2); // the picture stays centred
    paintIcon(painter, notice.awake);
    painter.restore();
    paintLine(painter, notice.title, NoticePanel::Text::title, titleFrame(notice.width), Glyph::moonlight());
    if (notice.lines > 1) {
        paintWrapped(painter, notice.message, messageFrame(notice.width, notice.lines), notice.lines,
                     messageColor());
    } else {
        paintLine(painter, notice.message, NoticePanel::Text::message, messageFrame(notice.width),
                  messageColor());
    }
    painter.restore();

    // The border lies inside the body's edge, above everything in it.
    const double inset = borderWidth / 2;
    QPen pen(GlyphPainter::qColor(border()), borderWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(body.adjusted(inset, inset, -inset, -inset), cornerRadius - inset,
                            cornerRadius - inset);

    if (notice.pointer) {
        const auto corners = notice.pointerBelow ? pointerTriangleBelow(*notice.pointer, notice.lines)
                                                 : pointerTriangle(*notice.pointer);
        QPainterPath triangle;
        // The corners are given from the top of the whole notice, but the painter already stands
        // at the body, so top is taken off again. With a top of 8, a corner at y = 0 becomes -8
        // and lands at 0.
        triangle.moveTo(corners[0].x, corners[0].y - top);
        triangle.lineTo(corners[1].x, corners[1].y - top);
        triangle.lineTo(corners[2].x, corners[2].y - top);
        triangle.closeSubpath();
        painter.fillPath(triangle, GlyphPainter::qColor(pointerFill()));
    }
    painter.restore();
}

// Builds the same body and pointer as paintNotice, but with no painter moved beforehand: top is
// added to the body, and the corners are used as they are.
QRegion noticeShape(const Notice& notice) {
    using namespace HudLayout;
    const double top = bodyTop(notice.pointer.has_value(), notice.pointerBelow);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, top, notice.width, bodyHeightFor(notice.lines)), cornerRadius,
                         cornerRadius);
    if (notice.pointer) {
        const auto corners = notice.pointerBelow ? pointerTriangleBelow(*notice.pointer, notice.lines)
                                                 : pointerTriangle(*notice.pointer);
        QPolygonF triangle;
        for (const Point& corner : corners) {
            triangle << QPointF(corner.x, corner.y);
        }
        QPainterPath pointer;
        pointer.addPolygon(triangle);
        // United into one outline, so the place where pointer and body meet is not cut out.
        shape = shape.united(pointer);
    }
    // A region holds whole pixels, so the curve becomes a polygon with rounded corners points and
    // the cut edge has no smoothing.
    return QRegion(shape.toFillPolygon().toPolygon());
}

bool compositorRunning() {
    // The interface is null when Qt does not run on X11, and the answer is then true without
    // asking any server.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return true;
    }
    xcb_connection_t* connection = x11->connection();
    // Qt opens the display's default screen, the first X screen on every desktop met so far.
    const QByteArray name = "_NET_WM_CM_S0";
    // A compositing manager owns this selection for as long as it runs, so having an owner is the
    // sign looked for. Both requests wait for the server's reply.
    auto* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, name.size(), name.constData()), nullptr);
    // No reply counts as no compositor, which leads to a shaped window rather than one with dark
    // corners.
    if (atom == nullptr) {
        return false;
    }
    auto* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool running = owner != nullptr && owner->owner != XCB_NONE;
    // xcb hands over replies that the caller must free; free accepts the null owner of a failed
    // request.
    std::free(owner);
    std::free(atom);
    return running;
}

// Bypassing the window manager keeps it from placing, framing or focusing the window. The input
// flags let clicks through to whatever lies beneath.
NoticeWindow::NoticeWindow(Notice notice, bool shaped)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                           Qt::X11BypassWindowManagerHint),
      notice_(std::move(notice)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Reads the member, not the parameter, which has been moved from by now. The mask below is
    // made once for this size, and notice_ does not change afterwards.
    setFixedSize(noticeSize(notice_));
    if (shaped) {
        setMask(noticeShape(notice_));
    }
}

void NoticeWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintNotice(painter, notice_);
}

} // namespace owl
