/*
 * Turns a sound name into a command line and launches it as a detached process. The name is first
 * mapped to a theme event; command() then looks for a player on PATH and, for players that need
 * one, a sound file in the XDG data folders. play() starts what command() found, and logs when
 * there is nothing to start or the start fails. Environment and disk are looked up again at each
 * call, so a player installed later is found without a restart.
 */
#include "linux/ThemeSounds.h"

#include "linux/DetachedProcess.h"
#include "system/Log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace owl {

namespace {

// Keeps the order of the entries, which is the search order: "/usr/bin::bin:/bin" yields
// "/usr/bin", then "/bin".
std::vector<std::string> splitColons(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ':')) {
        // Relative entries would depend on the working folder; the theme and players live at fixed places.
        if (!part.empty() && part.front() == '/') {
            out.push_back(part);
        }
    }
    return out;
}

// Folders have to fail here, since access() with X_OK in findExecutable also succeeds for a folder
// that can be searched.
bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

ThemeSounds::ThemeSounds(EnvLookup env) : env_(std::move(env)) {}

std::optional<std::string> ThemeSounds::themeEvent(std::string_view name) {
    if (name == "Pop") {
        return "message-new-instant";
    }
    if (name == "Tink") {
        return "bell";
    }
    return std::nullopt;
}

std::optional<std::string> ThemeSounds::findExecutable(const std::string& name) const {
    // The default list stands in only for an unset PATH; one that is set but empty finds nothing.
    for (const auto& folder : splitColons(env_("PATH").value_or("/usr/local/bin:/usr/bin:/bin"))) {
        const std::string path = folder + "/" + name;
        if (isFile(path) && ::access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ThemeSounds::findSoundFile(const std::string& event) const {
    std::vector<std::string> folders;
    // A relative XDG_DATA_HOME is ignored in favour of HOME. The user's folder goes in first, so
    // its sounds win over the system's.
    if (auto home = env_("XDG_DATA_HOME"); home && !home->empty() && home->front() == '/') {
        folders.push_back(*home);
    } else if (auto user = env_("HOME"); user && !user->empty()) {
        folders.push_back(*user + "/.local/share");
    }
    auto system = env_("XDG_DATA_DIRS");
    for (const auto& folder :
         splitColons(system && !system->empty() ? *system : "/usr/local/share:/usr/share")) {
        folders.push_back(folder);
    }
    for (const auto& folder : folders) {
        // Folder order outranks format: a .wav in the first folder is chosen before an .oga in the
        // second.
        for (const char* extension : {".oga", ".ogg", ".wav"}) {
            const std::string path = folder + "/sounds/freedesktop/stereo/" + event + extension;
            if (isFile(path)) {
                return path;
            }
        }
    }
    return std::nullopt;
}

std::optional<ThemeSounds::Command> ThemeSounds::command(std::string_view name) const {
    const auto event = themeEvent(name);
    if (!event) {
        return std::nullopt;
    }
    // libcanberra knows the user's chosen theme and its fallbacks.
    if (auto canberra = findExecutable("canberra-gtk-play")) {
        // This player takes the event's id, so no sound file has to be found.
        return Command{*canberra, {"--id=" + *event}};
    }
    const auto file = findSoundFile(*event);
    if (!file) {
        return std::nullopt;
    }
    for (const char* player : {"paplay", "pw-play"}) {
        if (auto path = findExecutable(player)) {
            return Command{*path, {*file}};
        }
    }
    return std::nullopt;
}

void ThemeSounds::play(std::string_view name) {
    const auto how = command(name);
    if (!how) {
        // One flag serves all names, so a second unplayable name is not logged either.
        if (!toldSilent_) {
            toldSilent_ = true;
            log("sound: no player or sound theme for \"" + std::string(name) + "\", notices stay silent");
        }
        return;
    }
    std::vector<std::string> argv{how->program};
    argv.insert(argv.end(), how->arguments.begin(), how->arguments.end());
    // Detached, so a player that hangs is nobody's child here; its complaints go where ours do.
    if (const Detached started = startDetached(argv, STDERR_FILENO); started.pid < 0) {
        log("sound: " + how->program + " did not start: " + started.error);
    }
}

} // namespace owl
