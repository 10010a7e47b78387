/*
 * Asks logind for its inhibitors over a system bus connection kept in bus_. list() opens it on
 * first use, and drop() discards it after a failed call so that the next one reconnects.
 */
#include "linux/LogindInhibitors.h"

#include <systemd/sd-bus.h>

namespace owl {

namespace {
constexpr std::uint64_t callTimeoutMicroseconds = 2'000'000;
} // namespace

LogindInhibitors::~LogindInhibitors() {
    drop();
}

void LogindInhibitors::drop() {
    if (bus_ != nullptr) {
        sd_bus_flush_close_unref(bus_);
        bus_ = nullptr;
    }
}

std::optional<std::vector<Inhibitor>> LogindInhibitors::list() {
    if (bus_ == nullptr) {
        if (sd_bus_open_system(&bus_) < 0) {
            bus_ = nullptr;
            return std::nullopt;
        }
        // A logind that does not answer costs a poll two seconds, not the bus's default 25.
        sd_bus_set_method_call_timeout(bus_, callTimeoutMicroseconds);
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call_method(bus_, "org.freedesktop.login1", "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager", "ListInhibitors", &error, &reply, "");
    // Freed on both paths, since only r decides the outcome.
    sd_bus_error_free(&error);
    if (r < 0) {
        drop();
        return std::nullopt;
    }
    std::vector<Inhibitor> all;
    r = sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "(ssssuu)");
    while (r >= 0) {
        const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
        std::uint32_t uid = 0, pid = 0;
        // Returns 0 at the end of the array and a negative value on a malformed reply. The strings
        // point into reply and are valid only until it is released.
        r = sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid);
        if (r <= 0) {
            break;
        }
        all.push_back({what, who, why, mode, uid, pid});
    }
    sd_bus_message_unref(reply);
    // A reply that broke off yields no list rather than a partial one.
    if (r < 0) {
        return std::nullopt;
    }
    return all;
}

} // namespace owl
