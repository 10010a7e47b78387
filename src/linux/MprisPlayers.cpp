/*
 * Keeps a map of media players on the session bus and says which of them are playing. A call to
 * players() connects if needed, handles the signals queued since the last call, then asks only the
 * players whose stored status is out of date. The signal handlers ask nothing themselves: they add
 * or remove entries or clear an entry's known flag, and the loop at the end of players() acts on
 * that. A connection that fails is torn down whole by drop(), map included, so the next connect()
 * starts from an empty map.
 */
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
// The final dot matters: the owner match in connect() also lets the bare name
// "org.mpris.MediaPlayer2" through, and this prefix leaves it out.
constexpr std::string_view playerPrefix = "org.mpris.MediaPlayer2.";
} // namespace

// Looks for the words anywhere in a lower-cased copy, so "org.mpris.MediaPlayer2.KDEConnect.phone"
// counts as remote.
bool remotePlayerName(const std::string& busName) {
    std::string name(busName);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.find("kdeconnect") != std::string::npos || name.find("gsconnect") != std::string::npos;
}

// Needs an open bus_. The first step that fails ends the chain and leaves the status empty; the
// clean-up below accepts whatever was still null by then.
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
        // text points into reply, so it is copied before reply is released.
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

// Also clears up after a connect() that stopped halfway, as the unref calls accept null and return
// null. The slots go before the bus they belong to.
void MprisPlayers::drop() {
    owners_ = sd_bus_slot_unref(owners_);
    changes_ = sd_bus_slot_unref(changes_);
    if (bus_ != nullptr) {
        sd_bus_flush_close_unref(bus_);
        bus_ = nullptr;
    }
    players_.clear();
}

// Static functions, as sd-bus takes plain C callbacks; the MprisPlayers object comes back through
// the self pointer given to sd_bus_add_match.
struct MprisPlayers::Signals {
    static int ownerChanged(sd_bus_message* message, void* self, sd_bus_error*);
    static int propertiesChanged(sd_bus_message* message, void* self, sd_bus_error*);
};

int MprisPlayers::Signals::ownerChanged(sd_bus_message* message, void* self, sd_bus_error*) {
    auto& players = static_cast<MprisPlayers*>(self)->players_;
    const char* name = nullptr;
    const char* before = nullptr;
    const char* after = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &before, &after) < 0 ||
        !std::string_view(name).starts_with(playerPrefix)) {
        return 0;
    }
    // An empty new owner means the name was given up. Otherwise the name is new or has changed
    // hands, and the fresh entry starts as not known, so players() asks it.
    if (*after == '\0') {
        players.erase(name);
    } else {
        players[name] = Player{after, false, false};
    }
    return 0;
}

int MprisPlayers::Signals::propertiesChanged(sd_bus_message* message, void* self, sd_bus_error*) {
    // Only whether PlaybackStatus is among the changed or dropped properties: the player is asked for
    // it, by each name it owns (the signal says only which connection sent it).
    bool status = false;
    const char* interface = nullptr;
    if (sd_bus_message_read(message, "s", &interface) < 0 ||
        sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "{sv}") < 0) {
        return 0;
    }
    while (sd_bus_message_enter_container(message, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(message, "s", &key) < 0 || sd_bus_message_skip(message, "v") < 0) {
            return 0;
        }
        // The loop goes on after a match, because a container can only be left once it has been
        // read to its end.
        status = status || std::string_view(key) == "PlaybackStatus";
        sd_bus_message_exit_container(message);
    }
    sd_bus_message_exit_container(message);
    if (sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "s") > 0) {
        const char* key = nullptr;
        while (sd_bus_message_read(message, "s", &key) > 0) {
            status = status || std::string_view(key) == "PlaybackStatus";
        }
    }
    const char* sender = sd_bus_message_get_sender(message);
    if (status && sender != nullptr) {
        // No break here: one connection may own several player names, and each of them has to be
        // asked again.
        for (auto& [name, player] : static_cast<MprisPlayers*>(self)->players_) {
            if (player.owner == sender) {
                player.known = false;
            }
        }
    }
    return 0;
}

// On failure the connection may be left half made, with slots and a bus still held; the caller
// must then call drop().
bool MprisPlayers::connect() {
    if (sd_bus_open_user(&bus_) < 0) {
        bus_ = nullptr;
        return false;
    }
    sd_bus_set_method_call_timeout(bus_, callTimeoutMicroseconds);
    // Listened to before the players are listed, so no change falls between.
    if (sd_bus_add_match(bus_, &owners_,
                         "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                         "member='NameOwnerChanged',arg0namespace='org.mpris.MediaPlayer2'",
                         &Signals::ownerChanged, this) < 0 ||
        sd_bus_add_match(
            bus_, &changes_,
            "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
            "path='/org/mpris/MediaPlayer2',arg0='org.mpris.MediaPlayer2.Player'",
            &Signals::propertiesChanged, this) < 0) {
        return false;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "ListNames", &error, &reply, "");
    sd_bus_error_free(&error);
    if (r < 0) {
        return false;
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
        return false;
    }
    // Signals carry the sender's unique name, such as ":1.42", so each well-known name is resolved
    // to its owner for propertiesChanged to compare. Changes that arrive during these calls stay
    // queued until players() processes them, and so correct this list afterwards.
    for (const std::string& name : names) {
        reply = nullptr;
        const char* owner = nullptr;
        if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetNameOwner", &error, &reply, "s", name.c_str()) >= 0 &&
            sd_bus_message_read(reply, "s", &owner) > 0) {
            players_[name] = Player{owner, false, false}; // gone meanwhile when it has no owner
        }
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
    }
    askedAllAt_ = std::chrono::steady_clock::now();
    return true;
}

// No value means the bus could not be reached; an empty list means it was reached and has no
// players.
std::optional<std::vector<PlayerSeen>> MprisPlayers::players() {
    const auto now = std::chrono::steady_clock::now();
    if (bus_ == nullptr) {
        if (retryAt_ && now < *retryAt_) {
            return std::nullopt;
        }
        if (!connect()) {
            drop();
            retryAt_ = now + retryEvery_;
            return std::nullopt;
        }
        retryAt_.reset();
    }
    // What the bus said since the last call, without waiting for more.
    int r = 0;
    while ((r = sd_bus_process(bus_, nullptr)) > 0) {
    }
    // retryAt_ is not set here, so a lost connection is tried again on the very next call; only a
    // failed connect() brings the wait.
    if (r < 0 || sd_bus_is_open(bus_) <= 0) {
        drop();
        return std::nullopt;
    }
    if (now - askedAllAt_ >= askAllEvery_) {
        askedAllAt_ = now;
        for (auto& entry : players_) {
            entry.second.known = false;
        }
    }
    // However many players hang, one call asks for half a second at most; those not asked by then
    // are asked at the next call, and play nothing as far as anyone can tell, as does a player that
    // does not answer.
    const auto end = now + std::chrono::microseconds(callTimeoutMicroseconds);
    std::vector<PlayerSeen> seen;
    seen.reserve(players_.size());
    // With 500 ms in all, a first player that takes 300 ms leaves 200 ms for the second; if that
    // is used up too, a third stays not known and is listed as not playing. The blocking calls
    // only queue incoming signals, so no handler changes the map during this loop.
    for (auto& [name, player] : players_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(end - std::chrono::steady_clock::now());
        if (!player.known && left.count() > 0) {
            ++asked_;
            player.playing = playbackStatus(name, static_cast<std::uint64_t>(left.count())) == "Playing";
            // Set even when no answer came, so a hanging player is not asked at every call, but
            // only after it signals a change or askAllEvery_ has passed.
            player.known = true;
        }
        seen.push_back({name, player.known && player.playing, remotePlayerName(name)});
    }
    return seen;
}

} // namespace owl
