/*
 * Makes start fail at once with a readable reason, leaving the delegate uncalled.
 */
#include "linux/NoUpdateFramework.h"

#include "base/Names.h"

namespace owl {

std::optional<std::string> NoUpdateFramework::start(Delegate&) {
    return "no update framework on this system; " + std::string(Names::display) +
           " is updated with the system's packages";
}

} // namespace owl
