#pragma once

#include "Platform/UI/Lists/IndexPath.h"

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace ui {

// The changes of one batch of table updates, with the platform's index
// rules: deletions and reloads name rows and sections as they were before
// the batch, insertions as they are after it, moves go from an old index
// to a new one; deletions apply before insertions, whatever the order of
// the calls. A reload counts as a deletion and an insertion at once.
//
// resolve() checks the batch against the row counts before and after it
// and answers where every row of the new table comes from.
class TableViewUpdate {
public:
    void deleteSections(const std::vector<int>& sections);
    void insertSections(const std::vector<int>& sections);
    void reloadSections(const std::vector<int>& sections);
    void moveSection(int section, int newSection);
    void deleteRows(const std::vector<IndexPath>& indexPaths);
    void insertRows(const std::vector<IndexPath>& indexPaths);
    void reloadRows(const std::vector<IndexPath>& indexPaths);
    void moveRow(const IndexPath& indexPath, const IndexPath& newIndexPath);
    bool isEmpty() const;

    // A row of the new table: an old row carried over, or a fresh one
    // (inserted, or reloaded: its old cell and height are not kept).
    struct RowSource {
        IndexPath old{-1, -1};
        bool fresh = true;
    };
    struct Result {
        // Per new section, the old one it continues; -1 for an inserted section.
        std::vector<int> oldSections;
        // Per new section: inserted or reloaded, so nothing of it is kept.
        std::vector<bool> freshSections;
        std::vector<std::vector<RowSource>> rows;
        // Where an old row went; nullopt when deleted or reloaded.
        std::optional<IndexPath> newIndexPath(const IndexPath& old) const;
        // Where an old section went; nullopt when deleted or reloaded.
        std::optional<int> newSection(int old) const;

        // Per old section and row: the new index path, {-1, -1} when gone.
        std::vector<std::vector<IndexPath>> newPathsOfOld;
        // Per old section: the new one, -1 when gone.
        std::vector<int> newSectionsOfOld;
    };

    // Throws foundation::Exception (InternalInconsistencyException), with
    // the platform's reasons, when an index is out of range or the counts
    // after the batch are not those before it plus the insertions and less
    // the deletions (and moves), section by section.
    Result resolve(const std::vector<int>& before, const std::vector<int>& after) const;

private:
    void checkSectionIndexes(int before, int after) const;
    void checkRowIndexes(const std::vector<int>& before, const std::vector<int>& after) const;
    std::vector<int> mapSections(int before, int after) const;
    void checkRowCount(int section, int after, int before, int inserted, int deleted, int movedIn, int movedOut) const;
    std::vector<RowSource> mapRows(int oldSection, int newSection, int before, int after) const;

    std::set<int> deletedSections_;
    std::set<int> insertedSections_;
    std::set<int> reloadedSections_;
    std::vector<std::pair<int, int>> movedSections_;
    std::set<IndexPath> deletedRows_;
    std::set<IndexPath> insertedRows_;
    std::set<IndexPath> reloadedRows_;
    std::map<IndexPath, IndexPath> movedRows_;
};

} // namespace ui
