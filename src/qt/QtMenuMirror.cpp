#include "qt/QtMenuMirror.h"

#include "ui/Copy.h"
#include "ui/MenuModel.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>

namespace owl {

namespace {

// Titles are plain text: "&" is not a mnemonic and a tab would start the shortcut column.
QString displayTitle(const std::string& title) {
    QString text = QString::fromStdString(title);
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

// Qt's portable modifiers: Ctrl is the command key on macOS and Meta its control key; on Linux the
// same mapping gives Ctrl+Q for quitting and Ctrl+Alt+Super+L for the hot key the app grabs.
QKeySequence keySequence(const KeyEquivalent& key) {
    if (key.key.empty()) {
        return {};
    }
    const QKeySequence base =
        QKeySequence::fromString(QString::fromStdString(key.key).toUpper(), QKeySequence::PortableText);
    if (base.count() != 1) {
        return {};
    }
    Qt::KeyboardModifiers modifiers;
    if (key.command) {
        modifiers |= Qt::ControlModifier;
    }
    if (key.control) {
        modifiers |= Qt::MetaModifier;
    }
    if (key.option) {
        modifiers |= Qt::AltModifier;
    }
    return QKeySequence(QKeyCombination(modifiers, base[0].key()));
}

// While a menu is open it has the keyboard, and Qt's shortcuts do not reach the actions of the tree it
// belongs to: the keys shown beside an item (Ctrl+Q) choose it from the open menu as well.
class MenuKeys final : public QObject {
public:
    explicit MenuKeys(QMenu& root) : QObject(&root), root_(root) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return QObject::eventFilter(watched, event);
        }
        const auto* press = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(press->keyCombination());
        if (QAction* action = find(root_, pressed)) {
            if (auto* open = qobject_cast<QMenu*>(watched)) {
                open->close();
            }
            root_.close();
            action->trigger();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static QAction* find(const QMenu& menu, const QKeySequence& pressed) {
        for (QAction* action : menu.actions()) {
            if (!action->isEnabled() || !action->isVisible()) {
                continue;
            }
            if (const QMenu* submenu = action->menu()) {
                if (QAction* found = find(*submenu, pressed)) {
                    return found;
                }
            } else if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
                return action;
            }
        }
        return nullptr;
    }

    QMenu& root_;
};

} // namespace

QtMenuMirror::QtMenuMirror(Menu& menu, std::function<void()> willOpen)
    : root_(std::make_unique<QMenu>()), willOpen_(std::move(willOpen)) {
    keys_ = new MenuKeys(*root_);
    root_->installEventFilter(keys_);
    build(menu, *root_);
    QObject::connect(root_.get(), &QMenu::aboutToShow, root_.get(), [this] {
        if (willOpen_) {
            willOpen_();
        }
    });
    sync();
}

QtMenuMirror::~QtMenuMirror() = default;

void QtMenuMirror::build(Menu& menu, QMenu& into) {
    for (const MenuItem& item : menu.items) {
        QAction* action = nullptr;
        if (item.separator) {
            action = into.addSeparator();
        } else if (item.submenu) {
            auto* submenu = new QMenu(&into);
            submenu->installEventFilter(keys_);
            build(*item.submenu, *submenu);
            action = into.addMenu(submenu);
        } else {
            action = into.addAction(QString());
            QObject::connect(action, &QAction::triggered, action,
                             [this, &item, action] { chosen(item, action); });
        }
        bindings_.push_back({&item, action});
    }
}

void QtMenuMirror::chosen(const MenuItem& item, QAction* action) {
    const QPointer<QAction> alive(action);
    if (item.action) {
        item.action(item);
    }
    // Qt flips a checkable action's mark on its own; the model decides what it shows.
    if (alive) {
        alive->setChecked(item.on);
    }
}

void QtMenuMirror::sync() {
    for (const Binding& binding : bindings_) {
        const MenuItem& item = *binding.item;
        QAction& action = *binding.action;
        if (!item.separator) {
            QString text = displayTitle(item.title);
            if (!item.submenu && !item.key.key.empty()) {
                // The shortcut column spells the keys as the rest of the app does; Qt's own spelling
                // of the same keys differs per desktop ("Meta+Ctrl+Alt+L").
                text += QLatin1Char('\t') +
                        QString::fromStdString(
                            Copy::keyText(item.key.control, item.key.option, item.key.command, item.key.key));
            }
            action.setText(text);
            action.setCheckable(item.checkable || item.on);
            action.setChecked(item.on);
            action.setEnabled(item.enabled);
            if (!item.submenu) {
                action.setShortcut(keySequence(item.key));
            }
        }
        action.setVisible(!item.hidden);
    }
}

} // namespace owl
