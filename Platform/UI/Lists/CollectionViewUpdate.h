#pragma once

#include "Platform/UI/Lists/IndexPath.h"

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace ui {

// The changes of one batch of collection view updates, as the calls made
// inside performBatchUpdates recorded them, and where they take each
// section and item.
//
// Index rules: deletions, reloads and the sources of moves name sections
// and items as they were before the batch; insertions and the targets of
// moves name them as they are after it, whatever order the calls came in.
// A reloaded section is deleted and inserted again in its place; item
// changes inside a section that is deleted, inserted or reloaded are taken
// by the section's change.
class CollectionViewUpdate {
public:
    // Where the sections and items of before the batch are after it.
    class Mapping {
    public:
        // nullopt: deleted (or reloaded, which replaces it).
        std::optional<int> newSection(int oldSection) const;
        std::optional<IndexPath> newIndexPath(const IndexPath& oldIndexPath) const;
        // Whether the item (or its whole section) was reloaded: it keeps its
        // place, but its view is made anew.
        bool isReloaded(const IndexPath& oldIndexPath) const;

    private:
        friend class CollectionViewUpdate;
        std::vector<int> sections_;           // old section -> new, or -1
        std::vector<char> reloadedSections_;  // by old section
        std::vector<std::vector<int>> items_; // old section, old item -> new item, or -1
        std::map<IndexPath, int> movedItems_; // old index path -> new section
        std::set<IndexPath> reloadedItems_;   // old index paths
    };

    void insertSections(const std::set<int>& sections);
    void deleteSections(const std::set<int>& sections);
    void reloadSections(const std::set<int>& sections);
    void moveSection(int section, int newSection);
    void insertItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void deleteItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void reloadItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void moveItemAtIndexPath(const IndexPath& indexPath, const IndexPath& newIndexPath);

    bool isEmpty() const;

    // Checks the changes against the item counts of every section before
    // and after the batch, and maps them. Changes that name sections or
    // items that do not exist, that contradict one another, or counts
    // that the changes do not explain throw foundation::Exception
    // (InternalInconsistencyException) with the platform's sentences.
    Mapping resolve(const std::vector<int>& countsBefore, const std::vector<int>& countsAfter) const;

private:
    // Old sections to new ones (-1: deleted); reloaded ones keep a place.
    std::vector<int> mapSections(int before, int after) const;
    // The item changes inside sections that live on (neither deleted, inserted
    // nor reloaded), checked against the counts.
    struct ItemChanges;
    ItemChanges liveItemChanges(const std::vector<int>& countsBefore, const std::vector<int>& countsAfter,
                                const Mapping& mapping) const;
    void checkItemCounts(const ItemChanges& changes, const std::vector<int>& countsBefore,
                         const std::vector<int>& countsAfter, const Mapping& mapping) const;
    void mapItems(const ItemChanges& changes, const std::vector<int>& countsBefore, const std::vector<int>& countsAfter,
                  Mapping& mapping) const;

    std::set<int> insertedSections_;
    std::set<int> deletedSections_;
    std::set<int> reloadedSections_;
    std::vector<std::pair<int, int>> movedSections_;
    std::vector<IndexPath> insertedItems_;
    std::vector<IndexPath> deletedItems_;
    std::vector<IndexPath> reloadedItems_;
    std::vector<std::pair<IndexPath, IndexPath>> movedItems_;
};

} // namespace ui
