/*
 * Finds or creates folders that belong to one user and give no permissions to group or others.
 * ensurePrivateFolder does the checking and returns a reason on refusal, nothing on success.
 * runtimeFolderFor picks a candidate path and passes it through that check, and copiesLockFolder
 * falls back to the support folder when there is no runtime folder. Refusal reasons reach callers
 * through the optional problem pointer, which is left untouched on success.
 */
#include "linux/RuntimeFolder.h"

#include "agent/AtomicWrite.h"
#include "base/Environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace owl {

std::optional<std::string> ensurePrivateFolder(const std::string& folder, uid_t user) {
    // An existing entry is accepted here because the checks below judge it the same way as a new
    // one. mkdir makes only the last path component, so a missing parent is an error.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return "cannot create " + folder + ": " + std::strerror(errno);
    }
    // lstat: a link would hand the folder's role to whatever it points at, whoever placed it.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        return "cannot read " + folder + ": " + std::strerror(errno);
    }
    if (S_ISLNK(st.st_mode)) {
        return folder + " is a symbolic link, not a private folder of this user";
    }
    if (!S_ISDIR(st.st_mode)) {
        return folder + " is not a folder";
    }
    if (st.st_uid != user) {
        return folder + " belongs to user " + std::to_string(st.st_uid) + ", not to this user (" +
               std::to_string(user) + ")";
    }
    // Any group or other bit refuses the folder: 0755 & 0077 leaves 0055, reported as mode 0755.
    // The mode is not repaired here.
    if ((st.st_mode & 0077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return folder + " is open to other users (mode " + mode + ")";
    }
    return std::nullopt;
}

std::optional<std::string> ensurePrivateFolder(const std::string& folder) {
    return ensurePrivateFolder(folder, ::getuid());
}

std::optional<std::string> runtimeFolderFor(const std::optional<std::string>& xdgRuntimeDir,
                                            const std::string& sharedTemporary, uid_t user,
                                            std::string* problem) {
    std::string base;
    // An empty or relative value counts as unset. The fallback for user 1000 under /tmp is
    // /tmp/owlstay-1000; it is not tried when the first choice is refused.
    if (xdgRuntimeDir && !xdgRuntimeDir->empty() && xdgRuntimeDir->front() == '/') {
        base = *xdgRuntimeDir + "/owlstay";
    } else {
        // Anyone can make this name first in a shared folder; only a folder that is ours will do.
        base = sharedTemporary + "/owlstay-" + std::to_string(user);
    }
    if (auto refused = ensurePrivateFolder(base, user)) {
        if (problem != nullptr) {
            *problem = *refused;
        }
        return std::nullopt;
    }
    return base;
}

// Takes permissions away from a folder or regular file of this user, and skips links and other
// users' entries. With mode 0700, a 0755 entry has 0055 too much and is changed, while 0500 has no
// extra bits and stays.
void narrowOwnMode(const std::string& path, mode_t mode) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) &&
        st.st_uid == ::getuid() && (st.st_mode & 0777 & ~mode) != 0) {
        ::chmod(path.c_str(), mode);
    }
}

// Returns "" on failure. A given runtime folder is returned as it is, without another check.
std::string copiesLockFolder(const std::optional<std::string>& runtime, const std::string& support,
                             std::string* problem) {
    if (runtime) {
        return *runtime;
    }
    if (auto error = makeFolders(support, privateFolderMode)) {
        if (problem != nullptr) {
            *problem = "cannot make " + support + ": " + *error;
        }
        return "";
    }
    // Must come before the check, which would refuse an existing support folder that is still open
    // to others.
    narrowOwnMode(support, privateFolderMode);
    if (auto refused = ensurePrivateFolder(support)) {
        if (problem != nullptr) {
            *problem = *refused;
        }
        return "";
    }
    return support;
}

std::optional<std::string> owlRuntimeFolder(std::string* problem) {
    return runtimeFolderFor(processEnv("XDG_RUNTIME_DIR"), "/tmp", ::getuid(), problem);
}

} // namespace owl
