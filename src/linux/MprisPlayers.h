#pragma once

#include "platform/MediaPlayers.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

struct sd_bus;

namespace owl {

// The session's MPRIS players (org.mpris.MediaPlayer2.*) and their PlaybackStatus, asked over the
// session bus with one connection kept between calls (made again after a failure). Where there is no
// session bus to connect to (an SSH or headless session), it is tried again only after a while: a
// failed connection costs more than the rest of a poll. Players bridged from another device (KDE
// Connect, GSConnect) are marked remote.
class MprisPlayers final : public MediaPlayers {
public:
    explicit MprisPlayers(std::chrono::milliseconds retryEvery = std::chrono::minutes(1))
        : retryEvery_(retryEvery) {}
    ~MprisPlayers() override;
    MprisPlayers(const MprisPlayers&) = delete;
    MprisPlayers& operator=(const MprisPlayers&) = delete;
    std::optional<std::vector<PlayerSeen>> players() override;

private:
    void drop();
    // The player's PlaybackStatus, "" when it does not answer within the time given.
    std::string playbackStatus(const std::string& name, std::uint64_t timeoutMicroseconds);
    sd_bus* bus_ = nullptr;
    std::chrono::milliseconds retryEvery_;
    std::optional<std::chrono::steady_clock::time_point> retryAt_;
};

// Whether a player's bus name says it plays on another device.
bool remotePlayerName(const std::string& busName);

} // namespace owl
