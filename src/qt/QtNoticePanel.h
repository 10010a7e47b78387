#pragma once

#include "platform/NoticePanel.h"

#include <functional>
#include <map>

class QPropertyAnimation;

namespace owl {

class DesktopNotifier;
class NoticeWindow;

// Notice windows as Qt widgets, faded through their window opacity. Where windows cannot be placed
// (Wayland), and also whenever desktopWanted says so, the notice goes out as a desktop notification.
class QtNoticePanel final : public NoticePanel {
public:
    QtNoticePanel();
    // desktop may be null (no notifications); desktopWanted is asked at every notice.
    QtNoticePanel(DesktopNotifier* desktop, std::function<bool()> desktopWanted);
    ~QtNoticePanel() override;
    QtNoticePanel(const QtNoticePanel&) = delete;
    QtNoticePanel& operator=(const QtNoticePanel&) = delete;

    double fittingWidth(std::string_view text, Text kind) const override;
    PanelId open(const Notice& notice, const Rect& frame, double fadeIn) override;
    void fadeOut(PanelId panel, double seconds, std::function<void()> done) override;
    void close(PanelId panel) override;

    // The window of a panel on screen, for tests; null once it is gone.
    NoticeWindow* window(PanelId panel) const;

private:
    DesktopNotifier* desktop_ = nullptr;
    std::function<bool()> desktopWanted_;
    std::map<PanelId, NoticeWindow*> windows_;
    PanelId next_ = 1;
};

} // namespace owl
