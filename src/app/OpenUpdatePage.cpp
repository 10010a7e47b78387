/*
 * Builds the update page's address from the running version and hands it to the browser, logging
 * each outcome.
 */
#include "app/OpenUpdatePage.h"

#include "base/Names.h"
#include "logic/UpdatePage.h"
#include "platform/UrlOpener.h"
#include "system/Log.h"

namespace owl {

void openUpdatePage(UrlOpener& browser, bool testMode) {
    const std::optional<std::string> address = updatePageURL(Names::version);
    if (!address) {
        return;
    }
    // Checked after the address is built, so a test run logs the real one.
    if (testMode) {
        log("test mode: would open " + *address);
        return;
    }
    log("update page: " + *address);
    if (!browser.open(*address)) {
        log("update page: the browser could not be opened");
    }
}

} // namespace owl
