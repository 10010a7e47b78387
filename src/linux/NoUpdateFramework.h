#pragma once

#include "platform/UpdateFramework.h"

namespace owl {

// Linux has no update framework for the app: the system's packages update it. Starting fails with
// that reason, so the updater stays off and "Check for updates…" opens the update page instead.
class NoUpdateFramework final : public UpdateFramework {
public:
    std::optional<std::string> start(Delegate& delegate) override;
    bool automaticChecks() const override { return false; }
    void setAutomaticChecks(bool) override {}
    void checkForUpdates() override {}
    std::string errorDomain() const override { return {}; }
};

} // namespace owl
