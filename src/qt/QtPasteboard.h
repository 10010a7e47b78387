#pragma once

#include "platform/Pasteboard.h"

namespace owl {

// The desktop clipboard (not the X11 selection). Needs a QGuiApplication.
class QtPasteboard final : public Pasteboard {
public:
    void setText(const std::string& text) override;
};

} // namespace owl
