/*
 * Builds the tray pictures in layers: a black mask is chosen by symbol name, filled with the ink
 * colour, then optionally rimmed and set on a coloured square. Each layer is a new image carrying
 * the same device pixel ratio, so drawing offsets stay in points at both 1x and 2x. An unknown
 * name passes through as an empty result at every stage. Making an icon goes through QPixmap, so
 * the GUI application object must exist first.
 */
#include "qt/StatusImage.h"

#include "base/Names.h"

#include "qt/GlyphPainter.h"
#include "ui/GlyphGeometry.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace owl {

namespace {

// A 13-point semibold question mark in a circle, centred in the glyph box like the system symbol.
QImage questionMark(double scale) {
    QImage image(static_cast<int>(std::ceil(Glyph::size.width * scale)),
                 static_cast<int>(std::ceil(Glyph::size.height * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it is cleared before anything is drawn.
    image.fill(Qt::transparent);
    // Set before the painter opens, so that the coordinates and font size below count in points:
    // the 9-pixel font covers 18 device pixels at 2x.
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double diameter = 13;
    const QRectF circle((Glyph::size.width - diameter) / 2, (Glyph::size.height - diameter) / 2, diameter,
                        diameter);
    const double stroke = 1.4;
    painter.setPen(QPen(Qt::black, stroke));
    // The pen straddles its path, so the circle shrinks by half a stroke on each side: 11.6 wide
    // plus a 1.4 stroke gives 13 overall.
    painter.drawEllipse(circle.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
    QFont font;
    font.setPixelSize(9);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.drawText(circle, Qt::AlignCenter, QStringLiteral("?"));
    return image;
}

} // namespace

QImage statusMask(std::string_view symbol, double scale) {
    if (symbol == "sun") {
        return GlyphPainter::sun(scale);
    }
    if (symbol == "moon") {
        return GlyphPainter::moon(scale);
    }
    if (symbol == "questionmark.circle") {
        return questionMark(scale);
    }
    return {};
}

namespace {

// Works on its own copy, so the caller's mask can be filled again in another colour. SourceIn
// keeps the mask's alpha and replaces its colour.
QImage filled(QImage mask, const QColor& ink) {
    QPainter painter(&mask);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, mask.width(), mask.height()), ink);
    painter.end();
    return mask;
}

} // namespace

QIcon statusIcon(std::string_view symbol, const QColor& ink, bool outline,
                 const std::optional<QColor>& backing) {
    QIcon icon;
    for (double scale : {1.0, 2.0}) {
        const QImage mask = statusMask(symbol, scale);
        if (mask.isNull()) {
            return {};
        }
        QImage image = filled(mask, ink);
        if (outline) {
            const QImage rim = filled(mask, QColor(0, 0, 0, 230));
            QImage framed(mask.size(), QImage::Format_ARGB32_Premultiplied);
            framed.setDevicePixelRatio(mask.devicePixelRatio());
            framed.fill(Qt::transparent);
            QPainter painter(&framed);
            const double step = 1.0; // points; the image's pixel ratio scales it
            for (const QPointF offset :
                 {QPointF(-step, 0), QPointF(step, 0), QPointF(0, -step), QPointF(0, step),
                  QPointF(-step, -step), QPointF(step, step), QPointF(-step, step), QPointF(step, -step)}) {
                // Eight shifted dark copies form the rim; the inked glyph must be drawn after them
                // to stay on top.
                painter.drawImage(offset, rim);
            }
            painter.drawImage(QPointF(0, 0), image);
            painter.end();
            image = framed;
        }
        if (backing) {
            const int side = std::max(image.width(), image.height());
            QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
            square.setDevicePixelRatio(image.devicePixelRatio());
            square.fill(*backing);
            QPainter painter(&square);
            // Sizes here are device pixels but the painter takes points, hence the division: a 36
            // by 32 image at 2x lands at (0, 1) points.
            painter.drawImage(QPointF((side - image.width()) / 2.0, (side - image.height()) / 2.0) /
                                  image.devicePixelRatio(),
                              image);
            painter.end();
            image = square;
        }
        icon.addPixmap(QPixmap::fromImage(image));
    }
    // A tray tinting by alpha alone would flatten the rim or backing into one solid shape.
    icon.setIsMask(!outline && !backing);
    return icon;
}

QString themedStatusName(std::string_view symbol) {
    const std::string_view state = symbol == "sun"                   ? "awake"
                                   : symbol == "moon"                ? "asleep"
                                   : symbol == "questionmark.circle" ? "unknown"
                                                                     : "";
    if (state.empty()) {
        return {};
    }
    return QString("%1-%2-symbolic")
        .arg(QString::fromUtf8(Names::bundleID.data(), static_cast<int>(Names::bundleID.size())),
             QString::fromUtf8(state.data(), static_cast<int>(state.size())));
}

} // namespace owl
