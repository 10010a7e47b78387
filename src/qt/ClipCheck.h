#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace owl {

// The texts a laid-out window cuts off: each label or button under root (root included) whose text
// needs more room than the widget has, as "what: the text (needs W×H, has w×h)". Longer languages
// show here before a user sees a clipped word.
QStringList clippedTexts(const QWidget& root, const QString& where);

} // namespace owl
