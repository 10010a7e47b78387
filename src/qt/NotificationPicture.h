#pragma once

#include <QImage>

namespace owl {

// A notice's art as a desktop notification's picture: centred in a transparent square side pixels
// wide, with an eighth of it free all round, as notification servers (Plasma) show the picture as it
// is, edge to edge against their own frame.
QImage notificationPicture(const QImage& art, int side);

} // namespace owl
