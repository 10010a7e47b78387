#pragma once

#include <string>
#include <string_view>

namespace owl {

// The file name of a hold: every Unicode scalar of the id outside [A-Za-z0-9._-] becomes one "_",
// then ".json" is appended. Bytes that are not well-formed UTF-8 become one "_" each, so the name
// never carries a separator or a control character whatever the id holds.
std::string holdFileName(std::string_view id);

} // namespace owl
