#pragma once

#include "ui/Copy.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace owl {

class HotkeyService;

// The one global shortcut (⌃⌥⌘L, on Linux Ctrl+Alt+Super+L) that switches keeping awake. Once registered it
// stays registered for the life of the process. Main thread only.
class Hotkey {
public:
    // The combination as the user reads it.
    static constexpr Copy::PlainLayoutText label = Copy::hotkey;

    explicit Hotkey(HotkeyService& service);
    // Takes its handler back: the service may outlive it.
    ~Hotkey();
    Hotkey(const Hotkey&) = delete;
    Hotkey& operator=(const Hotkey&) = delete;

    // What a press does; nothing until set.
    std::function<void()> onPress;

    // Registers the combination exclusively: 0 when registered (also when it already was), else the
    // service's status. A failed registration may be tried again later.
    std::int32_t registerHotkey();
    // True once a registration has succeeded and the service still holds it (a desktop that binds
    // later may have bound nothing).
    bool isRegistered() const;

private:
    HotkeyService& service_;
    bool handlerInstalled_ = false;
    bool registered_ = false;
};

} // namespace owl
