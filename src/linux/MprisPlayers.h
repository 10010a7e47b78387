#pragma once

#include "platform/MediaPlayers.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace owl {

// The session's MPRIS players (org.mpris.MediaPlayer2.*) and their PlaybackStatus over the session
// bus, with one connection kept between calls (made again after a failure). The bus tells which
// players come and go and when one's PlaybackStatus changes; those signals wait in the connection
// until the next call reads them, so a call asks nothing while nothing changed and nothing wakes the
// app in between. Every player is asked again all the same once in a while, in case one does not
// say. Where there is no session bus to connect to (an SSH or headless session), it is tried again
// only after a while: a failed connection costs more than the rest of a poll. Players bridged from
// another device (KDE Connect, GSConnect) are marked remote. Not thread-safe: one caller.
class MprisPlayers final : public MediaPlayers {
public:
    explicit MprisPlayers(std::chrono::milliseconds retryEvery = std::chrono::minutes(1),
                          std::chrono::milliseconds askAllEvery = std::chrono::minutes(1))
        : retryEvery_(retryEvery), askAllEvery_(askAllEvery) {}
    ~MprisPlayers() override;
    MprisPlayers(const MprisPlayers&) = delete;
    MprisPlayers& operator=(const MprisPlayers&) = delete;
    std::optional<std::vector<PlayerSeen>> players() override;

    // Questions sent to players so far: what the signals saved.
    std::uint64_t asked() const { return asked_; }

private:
    struct Player {
        std::string owner; // the unique name that owns it, which the signals come from
        bool playing = false;
        bool known = false; // asked since it came or last said it changed
    };
    bool connect();
    void drop();
    // The player's PlaybackStatus, "" when it does not answer within the time given.
    std::string playbackStatus(const std::string& name, std::uint64_t timeoutMicroseconds);
    // The bus's signals, read into the players.
    struct Signals;
    friend struct Signals;

    sd_bus* bus_ = nullptr;
    sd_bus_slot* owners_ = nullptr;
    sd_bus_slot* changes_ = nullptr;
    std::map<std::string, Player> players_;
    std::chrono::milliseconds retryEvery_;
    std::chrono::milliseconds askAllEvery_;
    std::optional<std::chrono::steady_clock::time_point> retryAt_;
    std::chrono::steady_clock::time_point askedAllAt_;
    std::uint64_t asked_ = 0;
};

// Whether a player's bus name says it plays on another device.
bool remotePlayerName(const std::string& busName);

} // namespace owl
