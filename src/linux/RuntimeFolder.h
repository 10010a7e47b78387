#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace owl {

// The user's private runtime folder for Owlstay's sockets and lock: $XDG_RUNTIME_DIR/owlstay, or
// /tmp/owlstay-UID when the session has none. Created 0700 when missing; absent when it cannot be
// made or is not a folder that only this user owns, with the reason in problem when one is given.
std::optional<std::string> owlRuntimeFolder(std::string* problem = nullptr);

// The same choice for a given XDG_RUNTIME_DIR, shared temporary folder and user.
std::optional<std::string> runtimeFolderFor(const std::optional<std::string>& xdgRuntimeDir,
                                            const std::string& sharedTemporary, uid_t user,
                                            std::string* problem = nullptr);

// Makes folder (one level) with mode 0700 if missing and checks it is a real folder (not a link)
// owned by user that nobody else can enter; the reason why not otherwise.
std::optional<std::string> ensurePrivateFolder(const std::string& folder, uid_t user);
std::optional<std::string> ensurePrivateFolder(const std::string& folder);

// Where running copies hold their lock: the runtime folder when there is one, else the support
// folder, which is the user's alone, made private if an older version left it open. Empty, with the
// reason in problem, when neither will do.
std::string copiesLockFolder(const std::optional<std::string>& runtime, const std::string& support,
                             std::string* problem = nullptr);

// Narrows path, a folder or file of this user's own that an older version made readable by all, to
// mode; leaves anything else (a link, another user's) alone.
void narrowOwnMode(const std::string& path, mode_t mode);

} // namespace owl
