#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace owl {

struct MenuItem;

// A key equivalent: the key as typed (lower case) and its modifiers; an empty key means none.
struct KeyEquivalent {
    std::string key;
    bool control = false;
    bool option = false;
    bool command = false;

    bool operator==(const KeyEquivalent&) const = default;
};

// A menu: its items in order. Items never move once added, so pointers to them stay valid.
struct Menu {
    std::deque<MenuItem> items;

    // Appends an item titled title and returns it.
    MenuItem& add(std::string title);
    // Appends a separator.
    void addSeparator();
};

// One line of a menu. Built once; afterwards only title, state, enabled, hidden and key change.
struct MenuItem {
    bool separator = false;
    std::string title;
    bool on = false;        // shows a checkmark
    bool checkable = false; // may carry a checkmark; presentations that draw boxes draw one
    bool enabled = true;
    bool hidden = false;
    KeyEquivalent key;
    int tag = 0;
    std::unique_ptr<Menu> submenu;
    // Called with the item itself when the user chooses it; empty for items without an action.
    std::function<void(const MenuItem& sender)> action;

    // Gives the item a submenu and returns it.
    Menu& makeSubmenu();
};

inline MenuItem& Menu::add(std::string title) {
    MenuItem& item = items.emplace_back();
    item.title = std::move(title);
    return item;
}

inline void Menu::addSeparator() {
    items.emplace_back().separator = true;
}

inline Menu& MenuItem::makeSubmenu() {
    submenu = std::make_unique<Menu>();
    return *submenu;
}

} // namespace owl
