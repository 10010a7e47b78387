#pragma once

#include <string_view>

namespace owl {

// Whether two texts of the command differ in a way that matters: the VERSION= line, comments and
// blank lines do not count; the interpreter line and every command do.
bool toolDiffers(std::string_view a, std::string_view b);

} // namespace owl
