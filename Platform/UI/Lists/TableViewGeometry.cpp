/*
 * Keeps the heights of a table's items in one flat array, with a Fenwick tree of partial sums over
 * it. The reset call fixes the numbering of the items and has to come first; heights are then
 * filled in all at once or singly, and offsets and lookups by position read the tree. A height
 * must not change without the tree, or the two disagree.
 */
#include "Platform/UI/Lists/TableViewGeometry.h"

#include <algorithm>

namespace ui {

void TableViewGeometry::reset(const std::vector<int>& rowCounts) {
    rowCounts_ = rowCounts;
    sectionStarts_.clear();
    sectionStarts_.reserve(rowCounts.size());
    // A section takes its rows plus two: row counts {2, 0} start the sections at 1 and 5 and put
    // the table footer at 7.
    std::size_t next = 1;
    for (const int rows : rowCounts_) {
        sectionStarts_.push_back(next);
        next += std::size_t(rows) + 2;
    }
    heights_.assign(next + 1, 0);
    resolved_.assign(next + 1, 0);
    rebuildTree();
}

bool TableViewGeometry::containsRow(const IndexPath& indexPath) const {
    return indexPath.section >= 0 && indexPath.section < numberOfSections() && indexPath.row >= 0 &&
           indexPath.row < rowCounts_[std::size_t(indexPath.section)];
}

TableViewGeometry::Item TableViewGeometry::item(std::size_t index) const {
    if (index == 0) return {Kind::TableHeader, -1, -1};
    if (index + 1 >= count()) return {Kind::TableFooter, -1, -1};
    // The last start not beyond the index gives the section. With starts {1, 5}, index 4 falls in
    // section 0 as row 2, one past its two rows, hence the footer.
    const auto next = std::upper_bound(sectionStarts_.begin(), sectionStarts_.end(), index);
    const int section = int(next - sectionStarts_.begin()) - 1;
    const std::size_t start = sectionStarts_[std::size_t(section)];
    if (index == start) return {Kind::SectionHeader, section, -1};
    const int row = int(index - start) - 1;
    if (row == rowCounts_[std::size_t(section)]) return {Kind::SectionFooter, section, -1};
    return {Kind::Row, section, row};
}

void TableViewGeometry::setHeight(std::size_t index, double height, bool resolved) {
    // Stored before the early return, because an estimate may prove exact and still has to become
    // resolved.
    resolved_[index] = resolved;
    const double delta = height - heights_[index];
    if (delta == 0) return;
    heights_[index] = height;
    for (std::size_t i = index + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
}

void TableViewGeometry::assign(std::vector<double> heights, std::vector<char> resolved) {
    heights_ = std::move(heights);
    resolved_ = std::move(resolved);
    rebuildTree();
}

// Heights stay as they are, so the tree remains valid without a rebuild.
void TableViewGeometry::unresolveRows() {
    for (std::size_t section = 0; section < sectionStarts_.size(); ++section) {
        const std::size_t first = sectionStarts_[section] + 1;
        std::fill_n(resolved_.begin() + std::ptrdiff_t(first), rowCounts_[section], 0);
    }
}

void TableViewGeometry::rebuildTree() {
    tree_.assign(heights_.size() + 1, 0);
    for (std::size_t i = 1; i < tree_.size(); ++i) {
        tree_[i] += heights_[i - 1];
        const std::size_t parent = i + (i & (~i + 1));
        // Node i is complete by now, so handing its sum to the parent builds the tree in one pass.
        if (parent < tree_.size()) tree_[parent] += tree_[i];
    }
    topBit_ = 1;
    while (topBit_ * 2 < tree_.size()) topBit_ *= 2;
}

double TableViewGeometry::offset(std::size_t index) const {
    double sum = 0;
    for (std::size_t i = index; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
}

std::size_t TableViewGeometry::indexAt(double y) const {
    if (count() == 0) return 0;
    // Descends the tree to the most items whose heights add up to at most y.
    std::size_t position = 0;
    double remaining = y;
    for (std::size_t step = topBit_; step > 0; step /= 2) {
        const std::size_t next = position + step;
        // Accepting equality steps over items of no height; the descent relies on heights not
        // being negative.
        if (next < tree_.size() && tree_[next] <= remaining) {
            position = next;
            remaining -= tree_[next];
        }
    }
    return std::min(position, count() - 1);
}

} // namespace ui
