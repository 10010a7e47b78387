#pragma once

#include "platform/StatusItem.h"
#include "ui/MenuModel.h"

#include <string>
#include <vector>

namespace owl::test {

// Records what the menu bar shows; the test opens the menu and chooses items by title.
class FakeStatusItem final : public StatusItem {
public:
    void setImage(std::string_view symbol) override { images.emplace_back(symbol); }
    void setToolTip(const std::string& text) override { tip = text; }
    std::string toolTip() const override { return tip; }
    void attach(Menu& attached, std::function<void()> onOpen) override {
        menu = &attached;
        willOpen = std::move(onOpen);
    }
    void sync() override { ++syncs; }
    std::optional<IconFacts> iconFacts() const override { return facts; }
    std::optional<ScreenRect> iconFrame() const override { return frame; }
    bool hostMissing() const override { return noHost; }

    // Opens the menu as the user would.
    void open() { willOpen(); }
    // The first item with title, searched depth-first; null when none.
    const MenuItem* find(const std::string& title) const { return menu ? find(*menu, title) : nullptr; }
    // Chooses the item titled title; false when there is none or it cannot be chosen.
    bool choose(const std::string& title) {
        const MenuItem* item = find(title);
        if (!item || !item->action || item->hidden || !item->enabled) {
            return false;
        }
        item->action(*item);
        return true;
    }

    bool noHost = false;
    Menu* menu = nullptr;
    std::function<void()> willOpen;
    std::vector<std::string> images;
    std::string tip;
    int syncs = 0;
    std::optional<IconFacts> facts;
    std::optional<ScreenRect> frame;

private:
    static const MenuItem* find(const Menu& in, const std::string& title) {
        for (const MenuItem& item : in.items) {
            if (!item.separator && item.title == title) {
                return &item;
            }
            if (item.submenu) {
                if (const MenuItem* found = find(*item.submenu, title)) {
                    return found;
                }
            }
        }
        return nullptr;
    }
};

} // namespace owl::test
