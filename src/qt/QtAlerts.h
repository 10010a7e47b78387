#pragma once

#include "platform/Alerts.h"

#include <memory>
#include <vector>

class QMessageBox;
class QPushButton;

namespace owl {

// Modal alerts as message boxes, raised to the front. Return presses the first button; Escape
// presses "Cancel" when there is one and otherwise closes the box without a choice.
class QtAlerts final : public Alerts {
public:
    int run(const Alert& alert) override;
};

// The message box for alert, not yet shown; order receives its buttons in the alert's order.
std::unique_ptr<QMessageBox> makeAlertBox(const Alert& alert, std::vector<QPushButton*>* order = nullptr);

} // namespace owl
