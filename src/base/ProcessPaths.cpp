// The process's own paths, and the account lookups they start from: apart from the pure computation,
// so a program that only computes paths for a given home links no account database.
#include "base/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace owl {

namespace {

std::string userHome() {
    // The account database, not $HOME, as the platform reports the user's home.
    return homeOf(getuid());
}

} // namespace

std::string homeOf(uid_t user) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        std::string home = found->pw_dir;
        while (home.size() > 1 && home.back() == '/') {
            home.pop_back();
        }
        return home;
    }
    return "/";
}

namespace Paths {

// Each member is resolved lazily and independently, so the environment is read when that path is
// first used and never again.
namespace {
PathSet fresh() {
    return computePaths(hostLayout(), home(), processEnv);
}
} // namespace

const std::string& home() {
    static const std::string value = userHome();
    return value;
}
const std::string& sudoers() {
    static const std::string value = fresh().sudoers;
    return value;
}
const std::string& command() {
    static const std::string value = fresh().command;
    return value;
}
const std::string& userCommand() {
    static const std::string value = fresh().userCommand;
    return value;
}
const std::string& bundleLink() {
    static const std::string value = fresh().bundleLink;
    return value;
}
const std::string& log() {
    static const std::string value = fresh().log;
    return value;
}
const std::string& launchAgent() {
    static const std::string value = fresh().launchAgent;
    return value;
}
const std::string& applications() {
    static const std::string value = fresh().applications;
    return value;
}
const std::string& support() {
    static const std::string value = fresh().support;
    return value;
}
const std::string& preferences() {
    static const std::string value = fresh().preferences;
    return value;
}
const std::string& holds() {
    static const std::string value = support() + "/holds";
    return value;
}
const std::string& status() {
    static const std::string value = support() + "/status.json";
    return value;
}
const std::string& beforeSleep() {
    static const std::string value = support() + "/before-sleep";
    return value;
}

} // namespace Paths

} // namespace owl
