#pragma once

#include "platform/Alerts.h"

namespace owl {

// Modal alerts as message boxes, raised to the front. Return presses the first button; Escape
// presses "Cancel" when there is one and otherwise closes the box without a choice.
class QtAlerts final : public Alerts {
public:
    int run(const Alert& alert) override;
};

} // namespace owl
