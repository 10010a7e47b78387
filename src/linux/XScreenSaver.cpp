/*
 * Holds the X server's screensaver off through one dedicated xcb connection, whose being open is
 * the whole state. take() connects, checks for the extension and its version, suspends, and stores
 * the connection only once the server has accepted. release() undoes this, and holding() drops a
 * connection that has failed.
 */
#include "linux/XScreenSaver.h"

#include "system/Log.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace owl {

XScreenSaver::XScreenSaver(std::string display) : display_(std::move(display)) {}

XScreenSaver::~XScreenSaver() {
    release();
}

std::string XScreenSaver::name() const {
    return "the X screensaver, suspended";
}

void XScreenSaver::take(Answer answer) {
    // Asking holding() first clears a dead connection, so a new take() can connect again.
    if (holding()) {
        answer(true, {});
        return;
    }
    xcb_connection_t* connection = xcb_connect(display_.c_str(), nullptr);
    // xcb_connect returns an object even on failure, and it still has to be disconnected to be
    // freed.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        answer(false, "no X server at " + display_);
        return;
    }
    // This reply is cached by the connection and must not be freed.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    if (extension == nullptr || extension->present == 0) {
        xcb_disconnect(connection);
        answer(false, "the X server has no screensaver extension");
        return;
    }
    // Suspend needs version 1.1 of the extension, which the version request also announces.
    auto* version = xcb_screensaver_query_version_reply(
        connection, xcb_screensaver_query_version(connection, 1, 1), nullptr);
    // Version 1.0 fails, 1.1 and 2.0 pass.
    const bool suspends =
        version != nullptr && (version->server_major_version > 1 ||
                               (version->server_major_version == 1 && version->server_minor_version >= 1));
    std::free(version);
    // The check waits for the server; null means it accepted.
    xcb_generic_error_t* error =
        suspends ? xcb_request_check(connection, xcb_screensaver_suspend_checked(connection, 1)) : nullptr;
    if (!suspends || error != nullptr) {
        std::free(error);
        xcb_disconnect(connection);
        answer(false, "the X server cannot suspend its screensaver");
        return;
    }
    // Stored before the answer, so a callback that asks holding() sees true.
    connection_ = connection;
    answer(true, {});
}

void XScreenSaver::release() {
    if (connection_ == nullptr) {
        return;
    }
    xcb_screensaver_suspend(connection_, 0);
    // xcb only queues requests, and disconnecting does not send the queue.
    xcb_flush(connection_);
    xcb_disconnect(connection_);
    connection_ = nullptr;
}

bool XScreenSaver::holding() {
    if (connection_ != nullptr && xcb_connection_has_error(connection_)) {
        log("screen: the X server closed the connection, its screensaver is no longer suspended");
        xcb_disconnect(connection_);
        connection_ = nullptr;
    }
    return connection_ != nullptr;
}

} // namespace owl
