#pragma once

#include <functional>
#include <optional>
#include <string>

namespace owl {

// A software-update framework: it finds, downloads, verifies and installs updates with its own
// windows, and asks its delegate at fixed points. Its feed and check schedule are its own settings.
// Everything, the delegate's calls included, happens on the main thread.
class UpdateFramework {
public:
    // Runs a step the framework handed over: installing and relaunching.
    using Continuation = std::function<void()>;

    // An error the framework reports at the end of an update cycle.
    struct Error {
        std::string description; // for people, as the framework words it
        std::string domain;      // who raised it: the framework's own domain, or another's
        long code = 0;
    };

    // The framework's questions and announcements.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // A valid update to version was found.
        virtual void updateFound(const std::string& version) = 0;
        // About to install version and relaunch: true postpones, and the framework waits until
        // install is run; false lets it relaunch now.
        virtual bool postponeRelaunch(const std::string& version, Continuation install) = 0;
        // version will install when the app quits; installNow installs it at once. True: the app
        // takes care of running it.
        virtual bool willInstallOnQuit(const std::string& version, Continuation installNow) = 0;
        // The framework is about to relaunch the app.
        virtual void willRelaunch() = 0;
        // An update cycle ended, with the error that ended it, if any.
        virtual void cycleFinished(const std::optional<Error>& error) = 0;
    };

    virtual ~UpdateFramework() = default;
    // Starts the framework with delegate; the reason it could not start, or nothing on success.
    virtual std::optional<std::string> start(Delegate& delegate) = 0;
    // Whether the framework checks for updates by itself.
    virtual bool automaticChecks() const = 0;
    virtual void setAutomaticChecks(bool on) = 0;
    // A check the user asked for; the framework shows its own windows.
    virtual void checkForUpdates() = 0;
    // The framework's own error domain: its "no update found" error is code 1001 there.
    virtual std::string errorDomain() const = 0;
};

} // namespace owl
