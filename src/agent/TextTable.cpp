/*
 * Lays out text cells in columns in two passes: the first finds each column's width, the second
 * writes the cells and pads them.
 */
#include "agent/TextTable.h"

#include <algorithm>

namespace owl {

namespace {

std::size_t width(const std::string& cell) {
    // Skips UTF-8 continuation bytes (10xxxxxx), so "é", two bytes long, counts as one.
    return static_cast<std::size_t>(std::count_if(
        cell.begin(), cell.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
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
