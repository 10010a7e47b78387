#pragma once

#include <optional>
#include <string>

namespace owl {

// The fallback way of opening the app at login: a per-user agent file that the session manager
// starts at the next login.
class LoginAgent {
public:
    virtual ~LoginAgent() = default;
    // Where the agent file lives.
    virtual std::string path() = 0;
    // Writes the agent file (making its folder), replacing any file there; absent on success, else
    // why it failed. It takes effect at the next login.
    virtual std::optional<std::string> write() = 0;
    // Whether a file exists at path().
    virtual bool exists() = 0;
    // Unloads the agent from the session manager and deletes the file; failures are ignored.
    virtual void remove() = 0;
};

} // namespace owl
