/*
 * Hands the sleep commands on to the system functions, passing the tool table and, for the
 * password prompt, the administrator runner. Both are held by reference, so they must outlive this
 * object; it keeps no other state.
 */
#include "app/SystemSleepSwitch.h"

#include "system/BeforeSleep.h"
#include "system/SleepControl.h"

namespace owl {

std::optional<bool> SystemSleepSwitch::readSleepDisabled() {
    // The owl:: prefix picks the free function; the bare name would find this member first and not
    // compile.
    return owl::readSleepDisabled(tools_);
}

std::optional<Lid> SystemSleepSwitch::readLid() {
    return owl::readLid(tools_);
}

QuietSwitch SystemSleepSwitch::pmsetWithSudo(bool on, std::string_view label) {
    return owl::pmsetWithSudo(tools_, on, label);
}

std::optional<AdminError> SystemSleepSwitch::pmsetAsAdmin(bool on, std::string_view label) {
    return owl::pmsetAsAdmin(admin_, tools_, on, label);
}

void SystemSleepSwitch::sleepNow(std::string_view label) {
    owl::sleepNow(tools_, label);
}

void SystemSleepSwitch::displayOff() {
    owl::displayOff(tools_);
}

void SystemSleepSwitch::beforeSleep(std::string_view reason, std::optional<int> batteryPercent,
                                    bool lidClosed, double limit) {
    BeforeSleep::run(reason, batteryPercent, lidClosed, limit);
}

} // namespace owl
