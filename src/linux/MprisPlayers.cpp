#include "linux/MprisPlayers.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string_view>

namespace owl {

namespace {
// A player that hangs costs a poll half a second, not the bus's default 25.
constexpr std::uint64_t callTimeoutMicroseconds = 500'000;
constexpr std::string_view playerPrefix = "org.mpris.MediaPlayer2.";
} // namespace

bool remotePlayerName(const std::string& busName) {
    std::string name(busName);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.find("kdeconnect") != std::string::npos || name.find("gsconnect") != std::string::npos;
}

std::string MprisPlayers::playbackStatus(const std::string& name, std::uint64_t timeoutMicroseconds) {
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    std::string status;
    // Never started by the asking: a player that has just quit stays quit.
    if (sd_bus_message_new_method_call(bus_, &call, name.c_str(), "/org/mpris/MediaPlayer2",
                                       "org.freedesktop.DBus.Properties", "Get") >= 0 &&
        sd_bus_message_set_auto_start(call, 0) >= 0 &&
        sd_bus_message_append(call, "ss", "org.mpris.MediaPlayer2.Player", "PlaybackStatus") >= 0 &&
        sd_bus_call(bus_, call, timeoutMicroseconds, &error, &reply) >= 0) {
        const char* text = nullptr;
        if (sd_bus_message_read(reply, "v", "s", &text) > 0 && text != nullptr) {
            status = text;
        }
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    return status;
}

MprisPlayers::~MprisPlayers() {
    drop();
}

void MprisPlayers::drop() {
    if (bus_ != nullptr) {
        sd_bus_flush_close_unref(bus_);
        bus_ = nullptr;
    }
}

std::optional<std::vector<PlayerSeen>> MprisPlayers::players() {
    if (bus_ == nullptr) {
        const auto now = std::chrono::steady_clock::now();
        if (retryAt_ && now < *retryAt_) {
            return std::nullopt;
        }
        if (sd_bus_open_user(&bus_) < 0) {
            bus_ = nullptr;
            retryAt_ = now + retryEvery_;
            return std::nullopt;
        }
        retryAt_.reset();
        sd_bus_set_method_call_timeout(bus_, callTimeoutMicroseconds);
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "ListNames", &error, &reply, "");
    sd_bus_error_free(&error);
    if (r < 0) {
        drop();
        return std::nullopt;
    }
    std::vector<std::string> names;
    r = sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "s");
    while (r > 0) {
        const char* name = nullptr;
        r = sd_bus_message_read(reply, "s", &name);
        if (r > 0 && std::string_view(name).starts_with(playerPrefix)) {
            names.emplace_back(name);
        }
    }
    sd_bus_message_unref(reply);
    if (r < 0) {
        return std::nullopt;
    }
    std::vector<PlayerSeen> seen;
    // However many players hang, one call asks for half a second at most; those not asked by then
    // play nothing as far as anyone can tell, as does a player that does not answer.
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(callTimeoutMicroseconds);
    for (const std::string& name : names) {
        PlayerSeen player{name, false, remotePlayerName(name)};
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(end - std::chrono::steady_clock::now());
        if (left.count() > 0) {
            player.playing = playbackStatus(name, static_cast<std::uint64_t>(left.count())) == "Playing";
        }
        seen.push_back(std::move(player));
    }
    return seen;
}

} // namespace owl
