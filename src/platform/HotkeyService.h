#pragma once

#include <cstdint>
#include <functional>

namespace owl {

// Modifier keys of a global key combination, as bits; command is the platform's command key
// (Super on Linux desktops).
namespace HotkeyModifier {
inline constexpr std::uint32_t control = 1u << 0;
inline constexpr std::uint32_t option = 1u << 1;
inline constexpr std::uint32_t command = 1u << 2;
} // namespace HotkeyModifier

// Registration results every service shares; other non-zero values are the service's own errors.
namespace HotkeyStatus {
inline constexpr std::int32_t registered = 0;
// No service to register with: no X server for a grab, no global-shortcuts portal.
inline constexpr std::int32_t noService = -1;
// The desktop's service answered but did not bind the combination (the user declined it).
inline constexpr std::int32_t declined = -2;
} // namespace HotkeyStatus

// A key combination: a letter key, lower case, and its modifier bits.
struct HotkeyCombo {
    char key = 0;
    std::uint32_t modifiers = 0;
};

// The system's global hot keys: combinations that reach this app whichever app is active.
class HotkeyService {
public:
    virtual ~HotkeyService() = default;
    // Delivers every press of a registered combination to onPress, on the main thread. Called once.
    virtual void installHandler(std::function<void()> onPress) = 0;
    // Registers combo exclusively; 0 when registered, else the service's status (the combination is
    // held by another app, or there is no service to register with).
    virtual std::int32_t registerKey(const HotkeyCombo& combo) = 0;
    // Whether a registration that returned 0 still holds: a desktop that binds later (the portal) may
    // answer that it bound nothing.
    virtual bool bound() const = 0;
};

} // namespace owl
