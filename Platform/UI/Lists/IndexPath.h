#pragma once

#include <compare>
#include <string>

namespace ui {

// A row (table views) or item (collection views) within a section. Index
// paths order by section, then row.
struct IndexPath {
    int section = 0;
    int row = 0;

    static IndexPath forRow(int row, int section) { return {section, row}; }
    static IndexPath forItem(int item, int section) { return {section, item}; }

    int item() const { return row; }

    auto operator<=>(const IndexPath&) const = default;
    bool operator==(const IndexPath&) const = default;

    // "[section, row]", for messages and test output.
    std::string description() const { return "[" + std::to_string(section) + ", " + std::to_string(row) + "]"; }
};

} // namespace ui
