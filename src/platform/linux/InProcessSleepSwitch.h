#pragma once

#include "app/SleepSwitch.h"
#include "platform/Inhibitors.h"
#include "platform/linux/HelperSettings.h"

#include <memory>
#include <mutex>

namespace owl {

// The sleep switch with the setting and the lid read in this process, as the pmset and ioreg helpers
// read them (the holders' records, logind's list, /proc/acpi and logind's settings), so a steady poll
// starts no child. Switching, sleeping and the before-sleep script stay with the helpers (switch).
class InProcessSleepSwitch final : public SleepSwitch {
public:
    InProcessSleepSwitch(SleepSwitch& helpers, HelperSettings settings, std::unique_ptr<Inhibitors> logind);

    std::optional<bool> readSleepDisabled() override;
    std::optional<Lid> readLid() override;
    bool pmsetWithSudo(bool on, std::string_view label) override { return helpers_.pmsetWithSudo(on, label); }
    bool pmsetAsAdmin(bool on, std::string_view label) override { return helpers_.pmsetAsAdmin(on, label); }
    void sleepNow(std::string_view label) override { helpers_.sleepNow(label); }
    void displayOff() override { helpers_.displayOff(); }
    void beforeSleep(std::string_view reason, std::optional<int> batteryPercent, bool lidClosed,
                     double limit) override {
        helpers_.beforeSleep(reason, batteryPercent, lidClosed, limit);
    }

private:
    SleepSwitch& helpers_;
    const HelperSettings settings_;
    std::mutex logindLock_; // the menu may read from the main thread while the poll reads
    std::unique_ptr<Inhibitors> logind_;
};

} // namespace owl
