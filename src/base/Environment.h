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

} // namespace owl
