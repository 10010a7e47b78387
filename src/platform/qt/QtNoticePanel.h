#pragma once

#include "platform/NoticePanel.h"

#include <map>

class QPropertyAnimation;

namespace owl {

class NoticeWindow;

// Notice windows as Qt widgets, faded through their window opacity.
class QtNoticePanel final : public NoticePanel {
public:
    QtNoticePanel();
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
    std::map<PanelId, NoticeWindow*> windows_;
    PanelId next_ = 1;
};

} // namespace owl
