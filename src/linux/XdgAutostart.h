#pragma once

#include "platform/LoginService.h"

#include <string>

namespace owl {

// The login-item service of Linux desktops: an XDG autostart entry that starts the app's executable
// when the user's graphical session begins. An entry the user switched off in the desktop's settings
// (Hidden or X-GNOME-Autostart-enabled=false) waits for approval, like a login item the user disabled.
class XdgAutostart final : public LoginService {
public:
    // entry is the autostart file ($XDG_CONFIG_HOME/autostart/app.owlstay.desktop), executable the
    // app's program inside its bundle; opener the desktop's open tool (xdg-open), "" when there is none.
    XdgAutostart(std::string entry, std::string executable, std::string opener);

    std::optional<std::string> registerApp() override;
    std::optional<std::string> unregisterApp() override;
    LoginStatus status() override;
    void openLoginItemsSettings() override;

    // The entry's text for an executable; absent when the path cannot be written in an entry.
    static std::optional<std::string> entryText(const std::string& executable);

private:
    std::string entry_;
    std::string executable_;
    std::string opener_;
};

} // namespace owl
