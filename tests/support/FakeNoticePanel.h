/*
 * Plays on-screen notices with no window or clock. open() gives out an id, fadeOut() parks the
 * caller's callback under it, and finishFade() runs that callback later, so the test can act in
 * between. close() drops a pending fade without calling back.
 */
#pragma once

#include "platform/NoticePanel.h"

#include <functional>
#include <map>
#include <vector>

namespace owl::test {

// Records the panels asked for; a fade ends only when the test says so.
class FakeNoticePanel final : public NoticePanel {
public:
    struct Opened {
        PanelId id;
        Notice notice;
        Rect frame;
        double fadeIn;
    };

    double fittingWidth(std::string_view text, Text kind) const override {
        // Width grows with the byte count: "Awake" is 5 * 9 = 45 as a title and 5 * 6 = 30 as a
        // message by default.
        return static_cast<double>(text.size()) * (kind == Text::title ? titleAdvance : messageAdvance);
    }
    PanelId open(const Notice& notice, const Rect& frame, double fadeIn) override {
        const PanelId id = next_++;
        opened.push_back({id, notice, frame, fadeIn});
        onScreen[id] = true;
        return id;
    }
    void fadeOut(PanelId panel, double seconds, std::function<void()> done) override {
        fadeSeconds = seconds;
        // For a panel already gone the callback runs at once, before fadeOut() returns.
        if (!onScreen.count(panel)) {
            done();
            return;
        }
        fading[panel] = std::move(done);
    }
    void close(PanelId panel) override {
        closed.push_back(panel);
        onScreen.erase(panel);
        fading.erase(panel);
    }

    // Finishes panel's fade as the platform would: removes it and reports.
    void finishFade(PanelId panel) {
        auto found = fading.find(panel);
        if (found == fading.end()) {
            return;
        }
        // Moved out, and both entries erased, before the call, so the callback finds the panel
        // gone and may itself open, fade or close panels.
        auto done = std::move(found->second);
        fading.erase(found);
        onScreen.erase(panel);
        done();
    }
    double titleAdvance = 9;
    double messageAdvance = 6;
    std::vector<Opened> opened;
    std::vector<PanelId> closed;
    // The key's presence is what counts; entries are erased, never set to false.
    std::map<PanelId, bool> onScreen;
    std::map<PanelId, std::function<void()>> fading;
    double fadeSeconds = 0;

private:
    PanelId next_ = 1;
};

} // namespace owl::test
