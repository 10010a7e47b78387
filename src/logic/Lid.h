#pragma once

#include <optional>

namespace owl {

// The lid (clamshell) state; an absent Lid means it could not be read.
struct Lid {
    bool closed = false;        // the lid is shut
    bool closingSleeps = false; // shutting the lid sleeps the machine under the current settings

    bool operator==(const Lid&) const = default;
};

// The lid went from open to shut between two readings; an unknown reading on either side is no change.
bool lidJustClosed(const std::optional<Lid>& previous, const std::optional<Lid>& next);

// The displays should be put to sleep because the lid just shut with no external display to keep.
bool darkenOnClose(const std::optional<Lid>& previous, const std::optional<Lid>& next, bool externalDisplay);

// The lid is known to be shut and shutting it sleeps the machine.
bool lidShutAndSleeps(const std::optional<Lid>& lid);

} // namespace owl
