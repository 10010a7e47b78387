#include "qt/NotificationPicture.h"

#include <QPainter>

#include <algorithm>

namespace owl {

QImage notificationPicture(const QImage& art, int side) {
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    if (art.isNull() || side <= 0) {
        return picture;
    }
    const int inner = side - 2 * (side / 8);
    const QImage fitted = art.scaled(inner, inner, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&picture);
    painter.drawImage(QPoint((side - fitted.width()) / 2, (side - fitted.height()) / 2), fitted);
    return picture;
}

} // namespace owl
