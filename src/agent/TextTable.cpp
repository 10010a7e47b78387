#include "agent/TextTable.h"

#include <algorithm>
#include <utility>

namespace owl {

namespace {

// Columns a terminal gives a code point: two for East Asian wide and full-width ones (the column
// names of a Japanese or Chinese table, CJK hold names), none for a combining mark, else one.
std::size_t columns(char32_t c) {
    constexpr std::pair<char32_t, char32_t> wide[] = {
        {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
        {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
        {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
    };
    if ((c >= 0x0300 && c <= 0x036F) || c == 0x200B) {
        return 0;
    }
    for (const auto& [first, last] : wide) {
        if (c >= first && c <= last) {
            return 2;
        }
    }
    return 1;
}

std::size_t width(const std::string& cell) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < cell.size();) {
        const auto lead = static_cast<unsigned char>(cell[i]);
        const std::size_t length = lead < 0x80    ? 1
                                   : lead >= 0xF0 ? 4
                                   : lead >= 0xE0 ? 3
                                   : lead >= 0xC0 ? 2
                                                  : 1;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        std::size_t n = 1;
        for (; n < length && i + n < cell.size() && (static_cast<unsigned char>(cell[i + n]) & 0xC0) == 0x80;
             ++n) {
            c = (c << 6) | (static_cast<unsigned char>(cell[i + n]) & 0x3F);
        }
        // A broken sequence counts a column per byte, as a replacement mark would take.
        total += n == length ? columns(c) : n;
        i += n;
    }
    return total;
}

} // namespace

std::string alignedTable(const std::vector<std::vector<std::string>>& rows) {
    // A row's last cell is never padded, so it does not widen its column.
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        // Written as i + 1 < size because size - 1 would wrap around for an empty row.
        for (std::size_t i = 0; i + 1 < row.size(); ++i) {
            if (i >= widths.size()) {
                widths.resize(i + 1, 0);
            }
            widths[i] = std::max(widths[i], width(row[i]));
        }
    }
    std::string table;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            table += row[i];
            if (i + 1 < row.size()) {
                // The first pass measured this same cell, so the subtraction cannot go below zero.
                // A cell of 2 in a column of 4 gets 4 spaces.
                table.append(widths[i] - width(row[i]) + 2, ' ');
            }
        }
        table += '\n';
    }
    return table;
}

} // namespace owl
