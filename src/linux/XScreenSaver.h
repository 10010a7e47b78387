#pragma once

#include "linux/ScreenWay.h"

#include <string>

struct xcb_connection_t;

namespace owl {

// Suspends the X server's own screensaver and display power saving, which no desktop service reaches on
// a plain X11 session. The suspension belongs to this connection, so the server lifts it when the app
// ends in any way.
class XScreenSaver final : public ScreenWay {
public:
    // display is the X display name ($DISPLAY).
    explicit XScreenSaver(std::string display);
    ~XScreenSaver() override;
    XScreenSaver(const XScreenSaver&) = delete;
    XScreenSaver& operator=(const XScreenSaver&) = delete;

    std::string name() const override;
    void take(Answer answer) override;
    void release() override;
    bool holding() override;

private:
    std::string display_;
    xcb_connection_t* connection_ = nullptr;
};

} // namespace owl
