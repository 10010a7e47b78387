#pragma once

#include <QIcon>
#include <QImage>

namespace owl {

// The one picture of the app: the icon theme's app.owlstay, built into the program in every size the
// package installs, so windows, About, setup and notifications show it also from a build that was
// never installed.
QIcon appIcon();

// The picture size points wide at scale device pixels per point.
QImage appIconImage(double size, double scale);

} // namespace owl
