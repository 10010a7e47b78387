/*
 * Hands an absolute, strictly parsed address to the desktop, and answers false for others.
 */
#include "qt/QtUrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace owl {

bool QtUrlOpener::open(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    return url.isValid() && !url.isRelative() && QDesktopServices::openUrl(url);
}

} // namespace owl
