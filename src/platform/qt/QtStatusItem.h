#pragma once

#include "platform/StatusItem.h"

#include <QColor>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace owl {

// The status item as a system tray icon: a StatusNotifierItem where the desktop offers one, an X11
// tray icon otherwise (Qt picks). Its QMenu mirrors the portable menu on every sync. Where the desktop
// has no tray at all the icon has no facts, so it reads as hidden, and the app goes on without it.
// Needs a QApplication; main thread only.
class QtStatusItem final : public StatusItem {
public:
    QtStatusItem();
    ~QtStatusItem() override;
    QtStatusItem(const QtStatusItem&) = delete;
    QtStatusItem& operator=(const QtStatusItem&) = delete;

    void setImage(std::string_view symbol) override;
    void setToolTip(const std::string& text) override;
    std::string toolTip() const override;
    void attach(Menu& menu, std::function<void()> willOpen) override;
    void sync() override;
    std::optional<IconFacts> iconFacts() const override;
    std::optional<ScreenRect> iconFrame() const override;

    // For tests and the snapshot renderer.
    QMenu* menu() const { return root_.get(); }
    const QSystemTrayIcon& trayIcon() const { return tray_; }
    const std::string& symbol() const { return symbol_; }

private:
    struct Binding {
        const MenuItem* item;
        QAction* action;
    };

    void build(Menu& menu, QMenu& into);
    void chosen(const MenuItem& item, QAction* action);
    void repaint();
    void popUp();

    QSystemTrayIcon tray_;
    std::unique_ptr<QMenu> root_;
    std::vector<Binding> bindings_;
    std::function<void()> willOpen_;
    std::string symbol_;
    QColor ink_;
    std::unique_ptr<QObject> paletteWatch_;
    bool reportedNoTray_ = false;
};

} // namespace owl
