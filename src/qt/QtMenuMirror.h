#pragma once

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QObject;

namespace owl {

struct Menu;
struct MenuItem;

// A QMenu tree built once from a portable menu and brought in step with it on every sync: titles,
// marks, enabled and hidden flags, key equivalents. Opening it runs willOpen first; choosing an item
// runs the item's action. The menu must outlive the mirror. Needs a QApplication.
class QtMenuMirror {
public:
    QtMenuMirror(Menu& menu, std::function<void()> willOpen);
    ~QtMenuMirror();
    QtMenuMirror(const QtMenuMirror&) = delete;
    QtMenuMirror& operator=(const QtMenuMirror&) = delete;

    void sync();
    QMenu& menu() const { return *root_; }

private:
    struct Binding {
        const MenuItem* item;
        QAction* action;
    };

    void build(Menu& menu, QMenu& into);
    void chosen(const MenuItem& item, QAction* action);

    std::unique_ptr<QMenu> root_;
    std::vector<Binding> bindings_;
    std::function<void()> willOpen_;
    QObject* keys_ = nullptr; // owned by the root menu
};

} // namespace owl
