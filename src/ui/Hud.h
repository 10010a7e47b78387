#pragma once

#include "platform/Geometry.h"
#include "platform/Loop.h"
#include "platform/NoticePanel.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace owl {

class Screens;
class Sounds;

// The one notice on screen: a dark rounded panel with the sun or the moon, a title and a message,
// near the top of the screen or hanging under the status item. A new notice replaces the old one at
// once, and the old one's late fade never clears the new one. Main thread only.
class HUD {
public:
    static constexpr double defaultDuration = 2.2;
    static constexpr bool soundOn = true;
    static constexpr double fadeIn = 0.15;
    static constexpr double fadeOut = 0.4;

    HUD(Loop& loop, NoticePanel& panels, const Screens& screens, Sounds& sounds);
    ~HUD();
    HUD(const HUD&) = delete;
    HUD& operator=(const HUD&) = delete;

    // Shows one notice for seconds, then fades it. awake picks the sun and "Pop" (else the moon and
    // "Tink"); sound says whether to play it; anchor is the status item's frame to hang under.
    void show(std::string_view title, std::string_view message, bool awake, bool sound, double seconds,
              std::optional<Rect> anchor = std::nullopt);
    // A notice is up (fading in, staying or fading out).
    bool isShowing() const { return panel_.has_value(); }
    // The notice after a switch: the on or off title, message or the standard one, with sound.
    void switched(bool awake, std::optional<std::string> message = std::nullopt);
    // Where a tray tells where its icon is (an X11 panel), every notice without an anchor of its own
    // hangs at the icon: its frame now, or nothing while it is unknown.
    void anchorAtIcon(std::function<std::optional<Rect>()> iconFrame) { iconFrame_ = std::move(iconFrame); }

private:
    void startFade(NoticePanel::PanelId id);

    Loop& loop_;
    NoticePanel& panels_;
    const Screens& screens_;
    Sounds& sounds_;
    std::optional<NoticePanel::PanelId> panel_;
    std::optional<Loop::TimerId> hideWork_;
    std::function<std::optional<Rect>()> iconFrame_;
};

} // namespace owl
