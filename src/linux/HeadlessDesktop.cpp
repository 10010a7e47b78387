/*
 * Fills the desktop roles where there is no display: a request to show, copy or open something
 * ends in a log line, and nothing waits for a user. The path monitor does real work, following the
 * default route.
 */
#include "linux/HeadlessDesktop.h"

#include "linux/BundleInfo.h"
#include "linux/RtnetlinkRouteWatch.h"
#include "system/Log.h"

namespace owl {

std::string HeadlessShell::bundlePath() const {
    return runningBundlePath();
}

void HeadlessPasteboard::setText(const std::string&) {
    log("clipboard: no display, nothing copied");
}

void HeadlessAboutPanel::show(const std::string&, const std::string&) {
    log("about: no display, no window shown");
}

NoticePanel::PanelId HeadlessNoticePanel::open(const Notice&, const Rect&, double) {
    log("pop-up: no display to show it on");
    // A fresh id even without a panel, so the caller can hand it to fadeOut and close as usual.
    return next_++;
}

void HeadlessNoticePanel::fadeOut(PanelId, double, std::function<void()> done) {
    // Called at once, as there is no fade to wait for; an empty function would throw if called.
    if (done) {
        done();
    }
}

int HeadlessAlerts::run(const Alert& alert) {
    log("alert: no display to show \"" + alert.message + "\"");
    return -1;
}

void HeadlessSetupView::showSheet(const Alert& alert) {
    log("alert: no display to show \"" + alert.message + "\"");
}

bool HeadlessUrlOpener::open(const std::string& address) {
    log("browser: no display to open " + address);
    return false;
}

std::int32_t NoHotkeys::registerKey(const HotkeyCombo&) {
    // Repeated attempts log one line, yet each returns noService.
    if (!said_) {
        said_ = true;
        log("hotkey: no global shortcut service on this desktop (no display)");
    }
    return HotkeyStatus::noService;
}

std::unique_ptr<PathMonitor> RouteNetwork::pathMonitor() {
    log("network: no desktop session; watching the default route");
    return std::make_unique<RtnetlinkRouteWatch>();
}

} // namespace owl
