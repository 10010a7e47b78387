/*
 * Chooses the user's runtime folder and checks that it is private. owlRuntimeFolder builds the
 * path, and ensurePrivateFolder creates it and then inspects what is really there, so an existing
 * folder meets the same test as a new one.
 */
#include "platform/linux/RuntimeFolder.h"

#include "base/Environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace owl {

std::optional<std::string> ensurePrivateFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return "cannot create " + folder + ": " + std::strerror(errno);
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        return "cannot read " + folder + ": " + std::strerror(errno);
    }
    // lstat does not follow links, so a link to a good folder is refused too. Mode 0700 passes;
    // 0750 fails, since 0750 & 0077 is 0050.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0077) != 0) {
        return folder + " is not a private folder of this user";
    }
    return std::nullopt;
}

std::optional<std::string> owlRuntimeFolder() {
    std::string base;
    // An empty or relative value counts as unset.
    if (auto runtime = processEnv("XDG_RUNTIME_DIR");
        runtime && !runtime->empty() && runtime->front() == '/') {
        base = *runtime + "/owlstay";
    } else {
        base = "/tmp/owlstay-" + std::to_string(::getuid());
    }
    // A value here is the reason for failure; it is dropped, and no second place is tried.
    if (ensurePrivateFolder(base)) {
        return std::nullopt;
    }
    return base;
}

} // namespace owl
