#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace owl {

// What one notice shows.
struct Notice {
    std::string title;
    std::string message;
    bool awake = false;            // the sun when true, the moon when false
    double width = 0;              // the body's width
    std::optional<double> pointer; // the pointer's centre from the body's left, for an anchored notice
    bool pointerBelow = false;     // the pointer hangs under the body, pointing down at the anchor
    int lines = 1;                 // the message's lines: more where a long text (a language's) needs them
};

// The floating notice windows: never focused, ignoring the mouse, on every workspace, above other
// windows. Main thread only.
class NoticePanel {
public:
    using PanelId = std::uint64_t;
    enum class Text { title, message };

    virtual ~NoticePanel() = default;
    // The width text needs on one line in the font of its kind.
    virtual double fittingWidth(std::string_view text, Text kind) const = 0;
    // Puts a new panel for notice at frame, transparent, and fades it in over fadeIn seconds.
    virtual PanelId open(const Notice& notice, const Rect& frame, double fadeIn) = 0;
    // Fades the panel out over seconds, then removes it and calls done; an unknown panel calls done
    // at once.
    virtual void fadeOut(PanelId panel, double seconds, std::function<void()> done) = 0;
    // Removes the panel at once, without fading; its pending fade never reports. Unknown ids are ignored.
    virtual void close(PanelId panel) = 0;
};

} // namespace owl
