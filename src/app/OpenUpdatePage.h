#pragma once

namespace owl {

class UrlOpener;

// Opens the update page for this version in the browser; in test mode only logs the address it
// would open. Does nothing when no address can be made.
void openUpdatePage(UrlOpener& browser, bool testMode);

} // namespace owl
