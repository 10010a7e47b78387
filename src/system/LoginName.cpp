/*
 * Looks up the real user id with the reentrant getpwuid_r, copying the name out before its buffer
 * goes away.
 */
#include "system/LoginName.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace owl {

std::string loginName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr) {
        return found->pw_name;
    }
    return "";
}

} // namespace owl
