#include "qt/QtAppShell.h"

#include "base/Environment.h"
#include "linux/BundleInfo.h"

#include <QGuiApplication>

#include <sys/stat.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace owl {

QtAppShell::QtAppShell(bool display) : display_(display) {}

void QtAppShell::becomeAccessory() {
    // A tray-only app: it opens no main window, so no task bar entry appears, and closing a
    // window (setup, About) must not end it.
    if (display_) {
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
}

std::string QtAppShell::bundlePath() const {
    return runningBundlePath();
}

bool displayAvailable() {
    if (auto platform = processEnv("QT_QPA_PLATFORM"); platform && !platform->empty()) {
        return true;
    }
    if (auto wayland = processEnv("WAYLAND_DISPLAY"); wayland && !wayland->empty()) {
        std::string socket =
            wayland->front() == '/' ? *wayland : processEnv("XDG_RUNTIME_DIR").value_or("") + "/" + *wayland;
        struct stat st {};
        if (::stat(socket.c_str(), &st) == 0) {
            return true;
        }
    }
    if (auto x11 = processEnv("DISPLAY"); x11 && !x11->empty()) {
        xcb_connection_t* connection = xcb_connect(x11->c_str(), nullptr);
        const bool ok = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        return ok;
    }
    return false;
}

} // namespace owl
