#pragma once

#include "platform/MediaPlayers.h"

namespace owl::test {

// The session's media players as the test sets them; counts the questions.
class FakeMediaPlayers final : public MediaPlayers {
public:
    std::optional<std::vector<PlayerSeen>> players() override {
        ++asked;
        return seen;
    }

    std::optional<std::vector<PlayerSeen>> seen = std::vector<PlayerSeen>{};
    int asked = 0;
};

} // namespace owl::test
