#pragma once

#include <optional>
#include <string>

namespace owl {

// The user's private runtime folder for Owlstay's sockets and lock: $XDG_RUNTIME_DIR/owlstay, or
// /tmp/owlstay-UID when the session has none. Created 0700 when missing; absent when it cannot be
// made or is not a folder that only this user owns.
std::optional<std::string> owlRuntimeFolder();

// Makes folder (one level) with mode 0700 if missing and checks it is a real folder owned by this
// user that nobody else can enter; the reason why not otherwise.
std::optional<std::string> ensurePrivateFolder(const std::string& folder);

} // namespace owl
