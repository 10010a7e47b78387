/*
 * Walks a widget tree and compares the room each label or button text asks for with the room it
 * was given, returning one line per text that falls short. Labels are checked in width and height,
 * buttons in width alone. The sizes are read as they stand, so the layout must have run before the
 * call.
 */
#include "qt/ClipCheck.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

namespace owl {

namespace {

// A pixel of rounding either way is no clipping.
constexpr int slack = 1;

QString clipped(const QString& where, const QString& text, const QSize& needs, const QSize& has) {
    return QStringLiteral("%1: %2 (needs %3×%4, has %5×%6)")
        .arg(where, text.simplified().left(80))
        .arg(needs.width())
        .arg(needs.height())
        .arg(has.width())
        .arg(has.height());
}

} // namespace

QStringList clippedTexts(const QWidget& root, const QString& where) {
    QStringList found;
    QList<const QWidget*> all{&root};
    for (const QWidget* child : root.findChildren<QWidget*>()) {
        all.push_back(child);
    }
    for (const QWidget* widget : all) {
        // Visibility is asked relative to root, so a window not shown yet still has its children
        // checked, while those hidden inside it are passed over.
        if (!widget->isVisibleTo(&root) && widget != &root) {
            continue;
        }
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty()) {
            // A wrapping label may be narrow; what counts is the height its text takes at its width.
            const QSize needs = label->wordWrap()
                                    ? QSize(label->width(), label->heightForWidth(label->width()))
                                    : label->sizeHint();
            if (needs.width() > label->width() + slack || needs.height() > label->height() + slack) {
                found << clipped(where, label->text(), needs, label->size());
            }
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
                   button && !button->text().isEmpty()) {
            const QSize needs = button->sizeHint();
            // With a slack of 1, a button that asks for 120 passes at 119 and is reported at 118.
            if (needs.width() > button->width() + slack) {
                found << clipped(where, button->text(), needs, button->size());
            }
        }
    }
    return found;
}

} // namespace owl
