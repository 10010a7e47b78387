#pragma once

#include "platform/StatusItem.h"

#include <string>

namespace owl {

// The status item of a process without a display: it keeps the menu and what it would show, so the
// menu still answers SIGUSR2, but nothing appears anywhere and it never opens. With no icon it has
// no facts and no frame, so the icon honestly reads as hidden. Needs no Qt.
class HeadlessStatusItem final : public StatusItem {
public:
    void setImage(std::string_view symbol) override { symbol_ = std::string(symbol); }
    void setToolTip(const std::string& text) override { toolTip_ = text; }
    std::string toolTip() const override { return toolTip_; }
    void attach(Menu& menu, std::function<void()> willOpen) override;
    void sync() override {}
    std::optional<IconFacts> iconFacts() const override { return std::nullopt; }
    std::optional<ScreenRect> iconFrame() const override { return std::nullopt; }

    const std::string& symbol() const { return symbol_; }
    const Menu* menu() const { return menu_; }

private:
    std::string symbol_;
    std::string toolTip_;
    const Menu* menu_ = nullptr;
};

} // namespace owl
