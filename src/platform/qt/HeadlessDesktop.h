#pragma once

#include "platform/AboutPanel.h"
#include "platform/Pasteboard.h"

namespace owl {

// The clipboard and the About window of a process without a display. The headless menu never
// opens, so nothing should reach them; if something does, the log says what could not be done.
// Need no Qt.
class HeadlessPasteboard final : public Pasteboard {
public:
    void setText(const std::string& text) override;
};

class HeadlessAboutPanel final : public AboutPanel {
public:
    void show(const std::string& credits, const std::string& link) override;
};

} // namespace owl
