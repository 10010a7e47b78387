#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace owl {

// Looks up one environment variable; absent when it is not set.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment as an EnvLookup.
std::optional<std::string> processEnv(std::string_view name);

// Whether env is that of a process sudo or pkexec started: its caller's word is not to be taken for
// where it reads, writes or connects.
inline bool elevatedBy(const EnvLookup& env) {
    return env("SUDO_UID").has_value() || env("PKEXEC_UID").has_value();
}

} // namespace owl
