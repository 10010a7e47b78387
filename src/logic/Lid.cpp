/*
 * Answers yes-or-no questions about the lid from optional readings; an absent reading gives false
 * in each, so an unknown lid triggers nothing.
 */
#include "logic/Lid.h"

namespace owl {

bool lidJustClosed(const std::optional<Lid>& previous, const std::optional<Lid>& next) {
    return previous && next && !previous->closed && next->closed;
}

bool darkenOnClose(const std::optional<Lid>& previous, const std::optional<Lid>& next, bool externalDisplay) {
    return lidJustClosed(previous, next) && !externalDisplay;
}

bool lidShutAndSleeps(const std::optional<Lid>& lid) {
    return lid && lid->closed && lid->closingSleeps;
}

} // namespace owl
