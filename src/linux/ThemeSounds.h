#pragma once

#include "base/Environment.h"
#include "platform/Sounds.h"

#include <optional>
#include <string>
#include <vector>

namespace owl {

// Sounds from the freedesktop sound theme, played by the desktop's player in a child of their own.
// Without a player, or without the theme's file, a sound plays nothing (said once in the log).
class ThemeSounds final : public Sounds {
public:
    explicit ThemeSounds(EnvLookup env = processEnv);

    void play(std::string_view name) override;

    struct Command {
        std::string program;
        std::vector<std::string> arguments;
    };
    // How name would be played, if it can be.
    std::optional<Command> command(std::string_view name) const;

    // The theme's event for one of the app's sound names: "Pop" and "Tink"; absent for others.
    static std::optional<std::string> themeEvent(std::string_view name);

private:
    std::optional<std::string> findExecutable(const std::string& name) const;
    std::optional<std::string> findSoundFile(const std::string& event) const;

    EnvLookup env_;
    bool toldSilent_ = false;
};

} // namespace owl
