#include "ui/Hotkey.h"

#include "platform/HotkeyService.h"

namespace owl {

Hotkey::Hotkey(HotkeyService& service) : service_(service) {}

bool Hotkey::isRegistered() const {
    return registered_ && service_.bound();
}

Hotkey::~Hotkey() {
    if (handlerInstalled_) {
        service_.installHandler({});
    }
}

std::int32_t Hotkey::registerHotkey() {
    if (registered_) {
        // A desktop that bound nothing is not asked again in this process.
        return service_.bound() ? HotkeyStatus::registered : HotkeyStatus::declined;
    }
    if (!handlerInstalled_) {
        // The handler goes in once per process, whatever becomes of the registrations.
        service_.installHandler([this] {
            if (onPress) {
                onPress();
            }
        });
        handlerInstalled_ = true;
    }
    const std::int32_t status = service_.registerKey(
        {'l', HotkeyModifier::control | HotkeyModifier::option | HotkeyModifier::command});
    registered_ = status == 0;
    return status;
}

} // namespace owl
