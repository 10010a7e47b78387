#pragma once

#include "ui/GlyphGeometry.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>

class QPainter;

namespace owl {

// Paints the sun and the moon with Qt from their portable geometry.
namespace GlyphPainter {

QColor qColor(const Glyph::Color& color);

// The status glyph outlines in glyph points, filled with the non-zero rule.
QPainterPath sunPath();
QPainterPath moonPath();

// Paints onto an active painter at its current transform; false, and nothing drawn, without one.
bool paintSun(QPainter& painter, const QColor& fill = Qt::black);
bool paintMoon(QPainter& painter, const QColor& fill = Qt::black);
// The notice art: the sun width wide (and proportionally high), the moon size by size.
bool paintSunArt(QPainter& painter, const Glyph::Color& horizon, double width);
bool paintMoonArt(QPainter& painter, const Glyph::Color& fill, double size);

// Status templates: black on transparent, Glyph::size points at scale device pixels per point.
QImage sun(double scale);
QImage moon(double scale);
// A template icon (1x and 2x) that the tray may tint for the panel's appearance.
QIcon statusIcon(bool awake);

QImage sunArt(const Glyph::Color& horizon, double width, double scale);
QImage moonArt(const Glyph::Color& fill, double size, double scale);

} // namespace GlyphPainter

} // namespace owl
