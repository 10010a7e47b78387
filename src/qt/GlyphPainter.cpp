/*
 * Turns the shared glyph geometry into Qt paths, images and icons. Two styles come out of it:
 * plain one-colour glyphs for the status icon, and coloured art scaled to a requested size. Path
 * builders feed the paint functions, which draw on a painter the caller opened, and the image
 * functions wrap those with a transparent canvas of their own. The crescent is the same path in
 * both styles, while the coloured sun has its own measurements and gradients.
 */
#include "qt/GlyphPainter.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace owl::GlyphPainter {

namespace {

QPointF qPoint(Point p) {
    return {p.x, p.y};
}

double degrees(double radians) {
    return radians * 180 / std::numbers::pi;
}

// Qt measures arc angles counter-clockwise on screen; the geometry runs them clockwise.
void addArc(QPainterPath& path, const Glyph::Arc& arc) {
    const QRectF box(arc.centre.x - arc.radius, arc.centre.y - arc.radius, 2 * arc.radius, 2 * arc.radius);
    // Both angles are negated, the sweep too: a start of 0 and a sweep of pi/2 become 0 and -90
    // degrees, a clockwise quarter turn on screen.
    path.arcTo(box, -degrees(arc.start), -degrees(arc.sweep));
}

// Returns the rays as a fillable outline instead of lines, so they can join another path or take a
// gradient. The round caps reach half the width beyond both ends of each ray.
QPainterPath rayOutline(Point centre, double inner, double outer, double width) {
    QPainterPath segments;
    for (const auto& ray : Glyph::rays(centre, inner, outer)) {
        segments.moveTo(qPoint(ray.from));
        segments.lineTo(qPoint(ray.to));
    }
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setMiterLimit(Glyph::miterLimit);
    return stroker.createStroke(segments);
}

QPainterPath closedHalfDisc(Point centre, double radius) {
    const auto arc = Glyph::halfDisc(centre, radius);
    QPainterPath path;
    // Without this move, arcTo would draw a line from the path's origin to the start of the arc.
    // Closing the path then adds the straight edge.
    path.moveTo(qPoint(Glyph::arcStart(arc)));
    addArc(path, arc);
    path.closeSubpath();
    return path;
}

template <std::size_t N>
QRadialGradient radial(Point centre, double radius, const std::array<Glyph::SunArt::Stop, N>& stops) {
    QRadialGradient gradient(qPoint(centre), radius);
    // Beyond the radius the last stop's colour carries on, so a shape larger than its gradient is
    // still filled.
    gradient.setSpread(QGradient::PadSpread);
    for (const auto& stop : stops) {
        gradient.setColorAt(stop.at, qColor(stop.color));
    }
    return gradient;
}

QImage canvas(double width, double height, double scale) {
    // Rounded up so a fractional size loses no edge: 18.5 points at scale 1 give 19 pixels.
    QImage image(static_cast<int>(std::ceil(width * scale)), static_cast<int>(std::ceil(height * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it has to be cleared before anything is drawn.
    image.fill(Qt::transparent);
    // Set before a painter opens the image, so drawing is in points: 20 pixels at scale 2 are
    // addressed as 10.
    image.setDevicePixelRatio(scale);
    return image;
}

QImage templateImage(bool awake, double scale) {
    QImage image = canvas(Glyph::size.width, Glyph::size.height, scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    awake ? paintSun(painter) : paintMoon(painter);
    return image;
}

} // namespace

QColor qColor(const Glyph::Color& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

QPainterPath sunPath() {
    QPainterPath path;
    const Rect& bar = Glyph::bar;
    path.addRoundedRect(QRectF(bar.x, bar.y, bar.width, bar.height), bar.height / 2, bar.height / 2);
    path.addPath(closedHalfDisc(Glyph::sunCentre, Glyph::sunRadius));
    path.addPath(rayOutline(Glyph::sunCentre, Glyph::rayInner, Glyph::rayOuter, Glyph::rayWidth));
    // The bar, half disc and rays are separate subpaths. Under Qt's default odd-even rule, an area
    // covered by two of them would become a hole.
    path.setFillRule(Qt::WindingFill);
    return path;
}

QPainterPath moonPath() {
    const auto& crescent = Glyph::crescent();
    QPainterPath path;
    path.moveTo(qPoint(Glyph::arcStart(crescent.outer)));
    addArc(path, crescent.outer);
    // Continues from the end of the outer arc, so the two form one outline; arcTo would bridge a
    // gap between them with a straight line.
    addArc(path, crescent.inner);
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

bool paintSun(QPainter& painter, const QColor& fill) {
    // A painter is inactive when it could not open its device, for example a null image from a
    // zero size. Nothing is drawn then, and the result tells the caller.
    if (!painter.isActive()) {
        return false;
    }
    painter.fillPath(sunPath(), fill);
    return true;
}

bool paintMoon(QPainter& painter, const QColor& fill) {
    if (!painter.isActive()) {
        return false;
    }
    painter.fillPath(moonPath(), fill);
    return true;
}

bool paintSunArt(QPainter& painter, const Glyph::Color& horizon, double width) {
    if (!painter.isActive()) {
        return false;
    }
    namespace Art = Glyph::SunArt;
    painter.save();
    const double k = width / Art::width;
    painter.scale(k, k);
    // Qt applies the later transform first, so a point p lands at (p - origin) * k. At half the
    // art's own width k is 0.5, and a point 10 units right of the origin is drawn at 5. The
    // gradients scale along with the shapes.
    painter.translate(-Art::origin.x, -Art::origin.y);

    QPainterPath bar;
    bar.addRoundedRect(QRectF(Art::horizon.x, Art::horizon.y, Art::horizon.width, Art::horizon.height),
                       Art::horizonRadius, Art::horizonRadius);
    painter.fillPath(bar, qColor(horizon));
    // Filling a shape with a gradient is the gradient clipped to the shape, with smooth edges.
    painter.fillPath(closedHalfDisc(Art::centre, Art::discRadius),
                     radial(Art::centre, Art::discGradientRadius, Art::discStops()));
    painter.fillPath(rayOutline(Art::centre, Art::rayInner, Art::rayOuter, Art::rayWidth),
                     radial(Art::centre, Art::rayGradientRadius, Art::rayStops()));
    painter.restore();
    return true;
}

bool paintMoonArt(QPainter& painter, const Glyph::Color& fill, double size) {
    if (!painter.isActive()) {
        return false;
    }
    painter.save();
    // The requested size covers the art's box, not the crescent itself, so any margin inside the
    // box scales too.
    const double k = size / Glyph::MoonArt::box;
    painter.scale(k, k);
    painter.translate(-Glyph::MoonArt::origin.x, -Glyph::MoonArt::origin.y);
    painter.fillPath(moonPath(), qColor(fill));
    painter.restore();
    return true;
}

QImage sun(double scale) {
    return templateImage(true, scale);
}

QImage moon(double scale) {
    return templateImage(false, scale);
}

QIcon statusIcon(bool awake) {
    QIcon icon;
    // One picture for normal and one for high-density screens; each pixmap keeps its image's pixel
    // ratio, which lets QIcon choose between them.
    for (double scale : {1.0, 2.0}) {
        icon.addPixmap(QPixmap::fromImage(templateImage(awake, scale)));
    }
    // Marks the icon as a mask, so a platform that supports this uses only its shape and picks the
    // colour to suit the bar.
    icon.setIsMask(true);
    return icon;
}

QImage sunArt(const Glyph::Color& horizon, double width, double scale) {
    // Only the width is chosen; the height follows from it, which keeps the art's proportions.
    QImage image = canvas(width, Glyph::SunArt::heightFor(width), scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSunArt(painter, horizon, width);
    return image;
}

QImage moonArt(const Glyph::Color& fill, double size, double scale) {
    QImage image = canvas(size, size, scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintMoonArt(painter, fill, size);
    return image;
}

} // namespace owl::GlyphPainter
