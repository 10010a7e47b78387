#pragma once

#include "platform/UpdateFramework.h"

#include <optional>
#include <string>
#include <vector>

namespace owl::test {

// A framework the test drives: it plays the framework's side of every delegate call, and records
// what the app asked of it and which versions got installed.
class FakeUpdateFramework final : public UpdateFramework {
public:
    static constexpr const char* domain = "FakeUpdateErrorDomain";

    std::optional<std::string> start(Delegate& d) override {
        calls.emplace_back("start");
        if (failure) {
            return failure;
        }
        delegate = &d;
        return std::nullopt;
    }
    bool automaticChecks() const override {
        calls.emplace_back("automaticChecks");
        return automatic;
    }
    void setAutomaticChecks(bool on) override {
        calls.emplace_back(on ? "setAutomaticChecks on" : "setAutomaticChecks off");
        automatic = on;
    }
    void checkForUpdates() override { calls.emplace_back("checkForUpdates"); }
    std::string errorDomain() const override { return domain; }

    // The framework's events; an install run through a continuation appends its version to installed.
    void found(const std::string& version) { delegate->updateFound(version); }
    bool readyToRelaunch(const std::string& version) {
        return delegate->postponeRelaunch(version, [this, version] { installed.push_back(version); });
    }
    bool installsOnQuit(const std::string& version) {
        return delegate->willInstallOnQuit(version, [this, version] { installed.push_back(version); });
    }
    void relaunch() { delegate->willRelaunch(); }
    void finish(std::optional<Error> error = std::nullopt) { delegate->cycleFinished(error); }

    std::optional<std::string> failure; // start fails with this reason
    bool automatic = true;
    Delegate* delegate = nullptr;
    mutable std::vector<std::string> calls;
    std::vector<std::string> installed;
};

} // namespace owl::test
