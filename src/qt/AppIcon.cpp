#include "qt/AppIcon.h"

#include <QPixmap>

// Outside any namespace, as Qt's macro needs: links the pictures in from the static library.
static void loadAppIconResource() {
    Q_INIT_RESOURCE(app_icon);
}

namespace owl {

QIcon appIcon() {
    static const bool loaded = (loadAppIconResource(), true);
    (void)loaded;
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/app.owlstay.png").arg(size), QSize(size, size));
    }
    return icon;
}

QImage appIconImage(double size, double scale) {
    const int pixels = qRound(size * scale);
    // Scaled from the nearest size the icon has; its own sizes come through untouched.
    QImage image = appIcon().pixmap(QSize(pixels, pixels), 1.0).toImage();
    if (image.width() != pixels) {
        image = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace owl
