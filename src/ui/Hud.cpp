/*
 * Turns one call into a timed pop-up: pick a screen, measure the texts, place the frame, open the
 * panel, then wait and fade. panel_ and hideWork_ carry the state between calls, and each show
 * closes the panel and cancels the timer left by the one before. The panel id travels through the
 * timer into the fade's callback, which is how a late callback recognises its own panel.
 */
#include "ui/Hud.h"

#include "base/Translation.h"
#include "platform/Screens.h"
#include "platform/Sounds.h"
#include "system/Log.h"
#include "ui/Copy.h"
#include "ui/HudLayout.h"

#include <cmath>

namespace owl {

HUD::HUD(Loop& loop, NoticePanel& panels, const Screens& screens, Sounds& sounds)
    : loop_(loop), panels_(panels), screens_(screens), sounds_(sounds) {}

HUD::~HUD() {
    // Both the timer and the fade callback capture this, so neither may outlive the object.
    if (hideWork_) {
        loop_.cancel(*hideWork_);
    }
    if (panel_) {
        panels_.close(*panel_);
    }
}

void HUD::show(std::string_view title, std::string_view message, bool awake, bool sound, double seconds,
               std::optional<Rect> anchor) {
    if (sound) {
        sounds_.play(awake ? "Pop" : "Tink");
    }
    if (panel_) {
        panels_.close(*panel_);
    }

    if (!anchor && iconFrame_) {
        anchor = iconFrame_();
    }
    const auto all = screens_.screens();
    const auto choice = HudLayout::chooseScreen(all, screens_.mainScreen(), screens_.mouseLocation(), anchor);
    if (!choice) {
        // The old panel is gone and a closed panel's fade never reports, so nothing else would clear it.
        panel_.reset();
        if (hideWork_) {
            loop_.cancel(*hideWork_);
            hideWork_.reset();
        }
        return;
    }
    const Screen& screen = all[choice->index];

    Notice notice{std::string(title), std::string(message), awake, 0, std::nullopt, false};
    // Both the width and the line count use this: at 600 the width caps at 640, and 600 / (556 *
    // 0.9) rounds up to 2 lines.
    const double messageFit = panels_.fittingWidth(message, NoticePanel::Text::message);
    notice.width = HudLayout::bodyWidth(panels_.fittingWidth(title, NoticePanel::Text::title), messageFit);
    notice.lines = HudLayout::messageLines(messageFit);
    // chooseScreen sets anchored only when an anchor was given, so *anchor holds a value here.
    const auto placement = choice->anchored
                               ? HudLayout::placeAnchored(screen, notice.width, *anchor, notice.lines)
                               : HudLayout::placeFree(screen, notice.width, notice.lines);
    notice.pointer = placement.pointer;
    notice.pointerBelow = placement.pointerBelow;

    const auto id = panels_.open(notice, placement.frame, fadeIn);
    panel_ = id;
    // The log names the notice in English, whatever language it was shown in.
    log("pop-up: " + Translation::englishOf(notice.title));

    if (hideWork_) {
        loop_.cancel(*hideWork_);
    }
    // A stay that is not a plain non-negative number of seconds falls back to the usual one.
    const double stay = std::isfinite(seconds) && seconds >= 0 ? seconds : defaultDuration;
    hideWork_ = loop_.postAfter(stay, [this, id] {
        // A fired timer's id is forgotten before the fade, so a later show does not try to cancel
        // it.
        hideWork_.reset();
        startFade(id);
    });
}

void HUD::startFade(NoticePanel::PanelId id) {
    panels_.fadeOut(id, fadeOut, [this, id] {
        // panel_ stays set until the fade ends, so isShowing holds true through it.
        if (panel_ == id) {
            panel_.reset();
        }
    });
}

void HUD::switched(bool awake, std::optional<std::string> message) {
    const std::string_view title = awake ? Copy::onTitle : Copy::offTitle;
    const std::string text = message ? *message : std::string(awake ? Copy::onMessage : Copy::offMessage);
    show(title, text, awake, soundOn, defaultDuration);
}

} // namespace owl
