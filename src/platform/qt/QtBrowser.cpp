/*
 * Hands an address to the desktop after strict parsing, and returns false if it is malformed or Qt
 * reports failure.
 */
#include "platform/qt/QtBrowser.h"

#include <QDesktopServices>
#include <QUrl>

namespace owl {

bool QtBrowser::open(const std::string& url) {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!address.isValid()) {
        return false;
    }
    return QDesktopServices::openUrl(address);
}

} // namespace owl
