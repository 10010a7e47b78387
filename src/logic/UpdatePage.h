#pragma once

#include "base/Names.h"

#include <optional>
#include <string>
#include <string_view>

namespace owl {

// The update page address carrying `version` as its only query item "v", percent-encoded; any
// query the page had is replaced and a fragment kept. Absent when `page` is not a usable address.
std::optional<std::string> updatePageURL(std::string_view version, std::string_view page = Names::updatePage);

} // namespace owl
