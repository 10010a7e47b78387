#pragma once

#include <string>
#include <vector>

namespace owl {

// Rows of cells as aligned columns, one "\n"-ended line per row: every cell but a row's last is
// padded to its column's widest such cell plus two spaces. Widths count UTF-8 characters.
std::string alignedTable(const std::vector<std::vector<std::string>>& rows);

} // namespace owl
