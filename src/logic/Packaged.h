#pragma once

#include <string_view>

namespace owl {

// Whether a bundle at bundlePath was put there by a package manager (or `cmake --install` to a system
// prefix): it lives under /usr or /opt. Such a copy belongs to the package manager, which installs,
// updates and removes it; the app never moves, replaces or trashes it.
bool installedByPackage(std::string_view bundlePath);

} // namespace owl
