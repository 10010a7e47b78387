/*
 * Answers clipboard and About requests with a log line and drops their arguments.
 */
#include "platform/qt/HeadlessDesktop.h"

#include "system/Log.h"

namespace owl {

void HeadlessPasteboard::setText(const std::string&) {
    log("clipboard: no display, nothing copied");
}

void HeadlessAboutPanel::show(const std::string&, const std::string&) {
    log("about: no display, no window shown");
}

} // namespace owl
