#pragma once

#include "platform/LoginAgent.h"

#include <string>

namespace owl {

// The fallback login agent on Linux: a systemd user unit, wanted by the graphical session, that starts
// the app's executable when the session begins.
class SystemdLoginAgent final : public LoginAgent {
public:
    // configHome is $XDG_CONFIG_HOME as resolved; executable the app's program inside its bundle;
    // systemctl the tool that tells the user's manager about a removal ("" for none).
    SystemdLoginAgent(std::string configHome, std::string executable, std::string systemctl);

    std::string path() override;
    std::optional<std::string> write() override;
    bool exists() override;
    // Forgets the unit without stopping it: a copy it started keeps running.
    void remove() override;

    // The unit's text for an executable; absent when the path cannot be written in a unit.
    static std::optional<std::string> unitText(const std::string& executable);

private:
    std::string wantsLink() const;

    std::string units_;
    std::string executable_;
    std::string systemctl_;
};

} // namespace owl
