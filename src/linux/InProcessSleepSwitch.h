#pragma once

#include "app/SleepSwitch.h"
#include "linux/HelperSettings.h"
#include "linux/LidAction.h"
#include "linux/SystemClock.h"
#include "platform/Inhibitors.h"

#include <functional>
#include <memory>
#include <mutex>

namespace owl {

// The sleep switch with the setting and the lid read in this process, as the pmset and ioreg helpers
// read them (the holders' records, logind's list, /proc/acpi and logind's settings), so a steady poll
// starts no child. Switching, sleeping and the before-sleep script stay with the helpers (switch).
//
// Two readings are kept for a minute, as they change only by hand or by accident: logind's list of
// inhibitors, which only matters when no record settles the setting (a holder whose record was lost),
// and logind's lid settings, which logind itself takes up only when reloaded. A listed holder that has
// since ended is still seen at once: each reading checks the listed processes afresh.
class InProcessSleepSwitch final : public SleepSwitch {
public:
    static constexpr double keptFor = 60;

    // now: a monotonic clock in seconds.
    InProcessSleepSwitch(SleepSwitch& helpers, HelperSettings settings, std::unique_ptr<Inhibitors> logind,
                         std::function<double()> now = monotonicSeconds);

    std::optional<bool> readSleepDisabled() override;
    std::optional<Lid> readLid() override;
    QuietSwitch pmsetWithSudo(bool on, std::string_view label) override {
        return helpers_.pmsetWithSudo(on, label);
    }
    std::optional<AdminError> pmsetAsAdmin(bool on, std::string_view label) override {
        return helpers_.pmsetAsAdmin(on, label);
    }
    void sleepNow(std::string_view label) override { helpers_.sleepNow(label); }
    void displayOff() override { helpers_.displayOff(); }
    void beforeSleep(std::string_view reason, std::optional<int> batteryPercent, bool lidClosed,
                     double limit) override {
        helpers_.beforeSleep(reason, batteryPercent, lidClosed, limit);
    }

private:
    // A reading and when it was made; stale after keptFor seconds or when the clock went back.
    template <typename T>
    struct Kept {
        T value{};
        std::optional<double> at;
        bool fresh(double now) const { return at && now >= *at && now - *at < keptFor; }
    };

    SleepSwitch& helpers_;
    const HelperSettings settings_;
    std::function<double()> now_;
    std::mutex lock_; // the menu may read from the main thread while the poll reads
    std::unique_ptr<Inhibitors> logind_;
    Kept<std::optional<std::vector<Inhibitor>>> listed_;
    Kept<LidSettings> lidSettings_;
};

} // namespace owl
