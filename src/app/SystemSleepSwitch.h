#pragma once

#include "app/SleepSwitch.h"

namespace owl {

class AdminRunner;
struct ToolTable;

// The sleep switch of the running system: the platform's pmset and ioreg, sudo, the administrator
// prompt and the user's before-sleep script.
class SystemSleepSwitch final : public SleepSwitch {
public:
    SystemSleepSwitch(const ToolTable& tools, AdminRunner& admin) : tools_(tools), admin_(admin) {}

    std::optional<bool> readSleepDisabled() override;
    std::optional<Lid> readLid() override;
    QuietSwitch pmsetWithSudo(bool on, std::string_view label) override;
    std::optional<AdminError> pmsetAsAdmin(bool on, std::string_view label) override;
    void sleepNow(std::string_view label) override;
    void displayOff() override;
    void beforeSleep(std::string_view reason, std::optional<int> batteryPercent, bool lidClosed,
                     double limit) override;

private:
    const ToolTable& tools_;
    AdminRunner& admin_;
};

} // namespace owl
