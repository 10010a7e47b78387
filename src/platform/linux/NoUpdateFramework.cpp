/*
 * Declines to start updates: start ignores its delegate and returns the reason as text.
 */
#include "platform/linux/NoUpdateFramework.h"

#include "app/Names.h"

namespace owl {

std::optional<std::string> NoUpdateFramework::start(Delegate&) {
    return "no update framework on this system; " + std::string(Names::display) +
           " is updated with the system's packages";
}

} // namespace owl
