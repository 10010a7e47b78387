#pragma once

#include <optional>
#include <string>
#include <vector>

namespace owl {

// What one media player of the session says.
struct PlayerSeen {
    std::string busName; // "org.mpris.MediaPlayer2.vlc"
    bool playing = false;
    bool remote = false; // it plays on another device (a phone through KDE Connect or GSConnect)

    bool operator==(const PlayerSeen&) const = default;
};

// The session's media players.
class MediaPlayers {
public:
    virtual ~MediaPlayers() = default;
    // Asked at once; absent when the session cannot be asked.
    virtual std::optional<std::vector<PlayerSeen>> players() = 0;
};

} // namespace owl
