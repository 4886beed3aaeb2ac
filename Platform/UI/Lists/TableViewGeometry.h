#pragma once

#include "Platform/UI/Lists/IndexPath.h"

#include <cstddef>
#include <vector>

namespace ui {

// Where the items of a table stand along its height: the table header,
// then for each section its header, its rows and its footer, then the
// table footer, one after the other. Each item has a height and whether
// that height is final (resolved) or an estimate.
//
// Offsets come from a Fenwick tree of the heights: an item's offset, the
// item at a given y and a change of one height each take O(log n), so a
// table of any length scrolls at the same cost; setting every height at
// once takes O(n).
class TableViewGeometry {
public:
    enum class Kind { TableHeader, SectionHeader, Row, SectionFooter, TableFooter };
    struct Item {
        Kind kind = Kind::TableHeader;
        int section = -1;
        int row = -1;
    };

    // Items for sections of `rowCounts` rows, all zero high and unresolved.
    void reset(const std::vector<int>& rowCounts);

    int numberOfSections() const { return int(rowCounts_.size()); }
    int numberOfRows(int section) const { return rowCounts_[std::size_t(section)]; }
    const std::vector<int>& rowCounts() const { return rowCounts_; }
    bool containsRow(const IndexPath& indexPath) const;
    std::size_t count() const { return heights_.size(); }

    std::size_t tableHeaderIndex() const { return 0; }
    std::size_t tableFooterIndex() const { return count() - 1; }
    std::size_t sectionHeaderIndex(int section) const { return sectionStarts_[std::size_t(section)]; }
    std::size_t sectionFooterIndex(int section) const {
        return sectionStarts_[std::size_t(section)] + 1 + std::size_t(rowCounts_[std::size_t(section)]);
    }
    std::size_t rowIndex(const IndexPath& indexPath) const {
        return sectionStarts_[std::size_t(indexPath.section)] + 1 + std::size_t(indexPath.row);
    }
    Item item(std::size_t index) const;

    double height(std::size_t index) const { return heights_[index]; }
    bool isResolved(std::size_t index) const { return resolved_[index] != 0; }
    void setHeight(std::size_t index, double height, bool resolved);
    // Every height at once, in item order.
    void assign(std::vector<double> heights, std::vector<char> resolved);
    // Marks every resolved row unresolved, keeping its height as the estimate.
    void unresolveRows();

    // From the top of the first item to the top of item `index` (the total for count()).
    double offset(std::size_t index) const;
    double totalHeight() const { return offset(count()); }
    // The item that spans `y`: the first one below y that has height; the
    // last one for a y at or beyond the end, the first for a y above the top.
    std::size_t indexAt(double y) const;

private:
    void rebuildTree();

    std::vector<int> rowCounts_;
    std::vector<std::size_t> sectionStarts_;
    std::vector<double> heights_;
    std::vector<char> resolved_;
    // tree_[i] holds the sum of the heights of items (i - lowbit(i), i].
    std::vector<double> tree_;
    std::size_t topBit_ = 0;
};

} // namespace ui
