#pragma once

#include "platform/StatusItem.h"

#include <QColor>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>
#include <string>

class QMenu;
class QWidget;

namespace owl {

class QtMenuMirror;

// The status item as a system tray icon: a StatusNotifierItem where the desktop offers one, an X11
// tray icon otherwise (Qt picks). Its QMenu mirrors the portable menu on every sync (QtMenuMirror). Where the
// desktop has no tray at all the icon has no facts, so it reads as hidden, and the app goes on without it.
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
    bool hostMissing() const override;
    std::optional<ScreenRect> iconFrame() const override;

    // Where no tray shows the icon, a small window keeps the app reachable: the status line and a
    // button that drops the same menu. Opens it (or brings it back) when there is no tray; answers
    // whether it did.
    bool showMenuWindowWithoutTray();
    // Opens that window whatever the tray does.
    void showMenuWindow(const std::string& why);
    // The app was started again: its menu opens, at the icon where a tray shows one, else in that window.
    void openMenuStartedAgain();

    // For tests.
    QMenu* menu() const;
    QWidget* menuWindow() const { return menuWindow_.get(); }
    const QSystemTrayIcon& trayIcon() const { return tray_; }
    const std::string& symbol() const { return symbol_; }

    // The glyph's colour and whether it has an outline, as last chosen for the panel.
    const QColor& ink() const { return ink_; }
    bool outlined() const { return outline_; }

private:
    void repaint();
    // Chooses the glyph's colour from the tray's colour hint or the panel behind the icon.
    void chooseInk();
    // Chooses it again and repaints the icon when anything changed.
    void lookAtPanel();
    void popUp();

    QSystemTrayIcon tray_;
    std::unique_ptr<QtMenuMirror> mirror_;
    std::string symbol_;
    QColor ink_;
    bool outline_ = false;
    std::optional<QColor> backing_; // the panel's colour, painted under the glyph without a compositor
    bool statusNotifier_ = false;   // a StatusNotifierItem host shows the icon, not an XEmbed tray
    bool hostRecolours_ = false;    // that host recolours a symbolic theme icon to its panel
    std::unique_ptr<QObject> paletteWatch_;
    QTimer panelWatch_;
    static constexpr int panelLookSeconds = 10;
    bool reportedNoTray_ = false;
    std::unique_ptr<QWidget> menuWindow_;
    // The window was opened only to carry the tray's menu on Wayland: it goes when the menu closes.
    bool windowForMenu_ = false;
};

} // namespace owl
