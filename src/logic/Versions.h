#pragma once

#include <compare>
#include <string_view>

namespace owl {

// Orders version texts the way people read them: runs of decimal digits by their numeric value
// (of any length), every other character by its code, independent of the locale. So 1.10 is
// after 1.9, 1.3 before 1.3.3, and 1.03 the same as 1.3.
std::strong_ordering compareVersions(std::string_view a, std::string_view b);

} // namespace owl
