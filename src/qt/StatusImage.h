#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

#include <optional>
#include <string_view>

namespace owl {

// The status item's pictures by name: "sun" and "moon" from the glyphs, "questionmark.circle" drawn
// to match them. Black-on-transparent masks, Glyph::size points at scale device pixels per point;
// a null image for any other name.
QImage statusMask(std::string_view symbol, double scale);

// The mask filled with ink, at 1x and 2x, flagged as a mask so a tray that tints templates may do so.
// With outline the glyph gets a one-point dark rim, so it shows on a panel of any colour (and is no
// longer a mask). With backing, the glyph sits centred on a square of that colour: an XEmbed tray
// without a compositor shows an icon's transparent pixels black, so the icon brings the panel's
// colour itself. A null icon for an unknown name.
QIcon statusIcon(std::string_view symbol, const QColor& ink, bool outline = false,
                 const std::optional<QColor>& backing = std::nullopt);

// The icon theme's name for the picture: the installed symbolic icons a StatusNotifierItem host
// recolours to its panel ("app.owlstay-awake-symbolic" for the sun). Empty for an unknown name.
QString themedStatusName(std::string_view symbol);

} // namespace owl
