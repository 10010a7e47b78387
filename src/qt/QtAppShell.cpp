/*
 * Answers whether the process has a display and where its bundle lies, and finds out what it could
 * draw on. displayChoice collects facts from the environment, the display servers and the plugin
 * folders, and leaves the decision to chooseDisplay. The probes need no running QApplication, so
 * they can come before one is created.
 */
#include "qt/QtAppShell.h"

#include "base/Environment.h"
#include "linux/BundleInfo.h"

#include <QGuiApplication>
#include <QLibraryInfo>

#include <sys/stat.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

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

namespace {

bool waylandSocket() {
    const auto wayland = processEnv("WAYLAND_DISPLAY");
    if (!wayland || wayland->empty()) {
        return false;
    }
    // An absolute value is used as it is; "wayland-0" with a runtime folder of /run/user/1000
    // becomes /run/user/1000/wayland-0.
    const std::string socket =
        wayland->front() == '/' ? *wayland : processEnv("XDG_RUNTIME_DIR").value_or("") + "/" + *wayland;
    struct stat st {};
    return ::stat(socket.c_str(), &st) == 0;
}

bool x11Server() {
    const auto x11 = processEnv("DISPLAY");
    if (!x11 || x11->empty()) {
        return false;
    }
    // xcb_connect returns an object even on failure, so the error is asked for separately and the
    // object is released either way.
    xcb_connection_t* connection = xcb_connect(x11->c_str(), nullptr);
    const bool ok = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return ok;
}

// Qt's Wayland platform plugins in its plugin folder or one QT_PLUGIN_PATH names.
bool waylandPlugin() {
    std::vector<std::string> folders{QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()};
    const std::string extra = processEnv("QT_PLUGIN_PATH").value_or("");
    // Splits at colons and skips empty parts: "a::b" gives "a" and "b". The min turns a colon not
    // found into the end of the text, and start then passes it and ends the loop.
    for (std::size_t start = 0; start <= extra.size();) {
        const std::size_t end = std::min(extra.find(':', start), extra.size());
        if (end > start) {
            folders.push_back(extra.substr(start, end - start));
        }
        start = end + 1;
    }
    for (const std::string& folder : folders) {
        std::error_code error;
        // With the error argument a missing folder yields no entries instead of an exception.
        for (const auto& entry : std::filesystem::directory_iterator(folder + "/platforms", error)) {
            if (entry.path().filename().string().starts_with("libqwayland")) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

DisplayChoice displayChoice() {
    DisplayFacts facts;
    facts.platformSet = !processEnv("QT_QPA_PLATFORM").value_or("").empty();
    // A platform set by the user makes probing pointless, so the other facts keep their defaults.
    if (!facts.platformSet) {
        facts.wayland = waylandSocket();
        facts.x11 = x11Server();
        facts.waylandPlugin = facts.wayland && waylandPlugin();
    }
    return chooseDisplay(facts);
}

} // namespace owl
