#pragma once

#include "platform/MediaPlayers.h"

struct sd_bus;

namespace owl {

// The session's MPRIS players (org.mpris.MediaPlayer2.*) and their PlaybackStatus, asked over the
// session bus with one connection kept between calls (made again after a failure). Players bridged
// from another device (KDE Connect, GSConnect) are marked remote.
class MprisPlayers final : public MediaPlayers {
public:
    MprisPlayers() = default;
    ~MprisPlayers() override;
    MprisPlayers(const MprisPlayers&) = delete;
    MprisPlayers& operator=(const MprisPlayers&) = delete;
    std::optional<std::vector<PlayerSeen>> players() override;

private:
    void drop();
    sd_bus* bus_ = nullptr;
};

// Whether a player's bus name says it plays on another device.
bool remotePlayerName(const std::string& busName);

} // namespace owl
