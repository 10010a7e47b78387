#pragma once

#include "platform/AboutPanel.h"
#include "platform/Alerts.h"
#include "platform/AppShell.h"
#include "platform/HotkeyService.h"
#include "platform/Network.h"
#include "platform/NoticePanel.h"
#include "platform/Pasteboard.h"
#include "platform/Screens.h"
#include "platform/SetupView.h"
#include "platform/UrlOpener.h"

namespace owl {

// The desktop roles of a process without a display. Nothing can be shown, so each answers as the
// Qt roles do without one, and where something was asked of it the log says what could not be done.
// They need no Qt, so the headless agent links none.

class HeadlessShell final : public AppShell {
public:
    void becomeAccessory() override {}
    bool hasDisplay() const override { return false; }
    std::string bundlePath() const override;
};

class HeadlessPasteboard final : public Pasteboard {
public:
    void setText(const std::string& text) override;
};

class HeadlessAboutPanel final : public AboutPanel {
public:
    void show(const std::string& credits, const std::string& link) override;
};

class HeadlessScreens final : public Screens {
public:
    std::vector<Screen> screens() const override { return {}; }
    std::optional<std::size_t> mainScreen() const override { return std::nullopt; }
    std::optional<Point> mouseLocation() const override { return std::nullopt; }
};

class HeadlessNoticePanel final : public NoticePanel {
public:
    double fittingWidth(std::string_view, Text) const override { return 0; }
    PanelId open(const Notice& notice, const Rect& frame, double fadeIn) override;
    void fadeOut(PanelId, double, std::function<void()> done) override;
    void close(PanelId) override {}

private:
    PanelId next_ = 1;
};

class HeadlessAlerts final : public Alerts {
public:
    int run(const Alert& alert) override;
};

// Setup's window cannot be made, which setup takes as "no window here".
class HeadlessSetupView final : public SetupView {
public:
    void setEvents(Events) override {}
    bool exists() const override { return false; }
    bool create(std::string_view) override { return false; }
    bool isVisible() const override { return false; }
    void setCard(const SetupCard&) override {}
    void center() override {}
    void bringToFront() override {}
    void focusDefaultButton() override {}
    bool isChecked(SetupBox) const override { return false; }
    void close() override {}
    void showSheet(const Alert& alert) override;
};

class HeadlessUrlOpener final : public UrlOpener {
public:
    bool open(const std::string& address) override;
};

// No display, so no key can be grabbed; registering says so once.
class NoHotkeys final : public HotkeyService {
public:
    void installHandler(std::function<void()>) override {}
    std::int32_t registerKey(const HotkeyCombo& combo) override;
    bool bound() const override { return false; }

private:
    bool said_ = false;
};

// Without a desktop session there is no network manager to ask: the default route is watched.
class RouteNetwork final : public Network {
public:
    std::unique_ptr<PathMonitor> pathMonitor() override;
};

} // namespace owl
