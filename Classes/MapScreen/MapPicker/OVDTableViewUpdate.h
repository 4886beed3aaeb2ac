#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/UI/Lists/IndexPath.h"

#include <vector>

// One animated change of a picker list, as the list's data source computed
// it: the sections and rows that went and came. Removed sections and rows
// are numbered as in the table before the change, added ones as in the
// table after it; section numbers are ascending, without repeats. The
// picker applies a non-empty change in one batch of table updates.
class OVDTableViewUpdate : public foundation::Object {
public:
    // Sections given in any order, or more than once, are kept sorted and once.
    const std::vector<int>& addedSections() const { return addedSections_; }
    void setAddedSections(std::vector<int> sections);
    const std::vector<int>& removedSections() const { return removedSections_; }
    void setRemovedSections(std::vector<int> sections);
    const std::vector<ui::IndexPath>& addedRows() const { return addedRows_; }
    void setAddedRows(std::vector<ui::IndexPath> rows) { addedRows_ = std::move(rows); }
    const std::vector<ui::IndexPath>& removedRows() const { return removedRows_; }
    void setRemovedRows(std::vector<ui::IndexPath> rows) { removedRows_ = std::move(rows); }

    // Nothing went and nothing came.
    bool isEmpty() const;

private:
    std::vector<int> addedSections_;
    std::vector<int> removedSections_;
    std::vector<ui::IndexPath> addedRows_;
    std::vector<ui::IndexPath> removedRows_;
};
