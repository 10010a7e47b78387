/*
 * Clears the desktop clipboard and then stores the given UTF-8 string on it as plain text.
 */
#include "qt/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace owl {

void QtPasteboard::setText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(QString::fromStdString(text), QClipboard::Clipboard);
}

} // namespace owl
