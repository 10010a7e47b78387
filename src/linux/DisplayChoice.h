#pragma once

#include <optional>
#include <string>

namespace owl {

// What the app can draw on at start.
struct DisplayFacts {
    bool platformSet = false;   // the user chose Qt's platform (QT_QPA_PLATFORM)
    bool wayland = false;       // a Wayland compositor's socket is there
    bool x11 = false;           // an X11 server (Xwayland too) answers
    bool waylandPlugin = false; // Qt's Wayland platform plugin is installed (package qt6-wayland)
};

// The choice: no display at all (the headless agent, no tray), or Qt's platform to ask for (absent:
// Qt's own choice); why is the one log line a fallback gets, empty where none was needed.
struct DisplayChoice {
    bool headless = false;
    std::optional<std::string> platform;
    std::string why;
};

// A missing Wayland plugin never aborts the app: X11 through Xwayland where it runs, else no tray.
DisplayChoice chooseDisplay(const DisplayFacts& facts);

} // namespace owl
