/*
 * Keeps a pointer to the caller's menu, which must outlive its use here.
 */
#include "linux/HeadlessStatusItem.h"

#include "system/Log.h"

namespace owl {

void HeadlessStatusItem::attach(Menu& menu, std::function<void()>) {
    menu_ = &menu;
    log("tray: no display, so no icon; SIGUSR2 writes the menu to the log");
}

} // namespace owl
