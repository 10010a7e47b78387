#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace owl {

// The text of /proc/acpi/button/lid/*/state ("state:      closed"): true when closed, false when
// open, absent for "unsupported" or anything else.
std::optional<bool> parseLidState(std::string_view text);

// Whether the lid is closed, from the first lid under root + /proc/acpi/button/lid that gives a
// state; absent when there is no lid or none tells.
std::optional<bool> lidClosed(const std::string& root);

} // namespace owl
