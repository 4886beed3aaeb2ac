/*
 * Records the changes of a batch update and resolves them against the section and item counts
 * before and after it. The recording calls just store what they are given; resolve does the
 * checking, first for sections and then for items, and throws an exception on the first
 * contradiction. Its result is a Mapping from old positions to new ones. Deletes, reloads and the
 * sources of moves are in old positions, inserts and move targets in new ones, and most of the
 * code depends on keeping the two apart.
 */
#include "Platform/UI/Lists/CollectionViewUpdate.h"

#include "Platform/Foundation/Exception.h"

#include <string>

namespace ui {

namespace {

// Resolving works on a local Mapping and const members, so a throw from here leaves the recorded
// changes as they were.
[[noreturn]] void fail(const std::string& reason) {
    throw foundation::Exception(foundation::InternalInconsistencyException, reason);
}

std::string number(long value) { return std::to_string(value); }

// The positions that stay, in order, take the new positions that neither
// insertions nor move targets hold, in order. -1 for those that leave.
std::vector<int> mapSequence(int before, int after, const std::vector<char>& leaving,
                             const std::vector<char>& arriving) {
    // With 5 positions before and after, 1 leaving and 0 arriving, the result is {1, -1, 2, 3, 4}:
    // old 0 skips the taken position 0, and old 2 goes on from 2.
    std::vector<int> result(std::size_t(before), -1);
    int next = 0;
    for (int i = 0; i < before; ++i) {
        if (leaving[std::size_t(i)]) continue;
        while (next < after && arriving[std::size_t(next)]) ++next;
        // When the counts have been checked, there is a free new position for each one that stays.
        // Without a match, the rest keep -1 instead of running past the end.
        if (next >= after) break;
        result[std::size_t(i)] = next++;
    }
    return result;
}

} // namespace

// ---- Mapping

std::optional<int> CollectionViewUpdate::Mapping::newSection(int oldSection) const {
    if (oldSection < 0 || std::size_t(oldSection) >= sections_.size()) return std::nullopt;
    const int section = sections_[std::size_t(oldSection)];
    // A reloaded section does have a new position in sections_, but it is held back here, so that
    // callers treat its old contents as gone.
    if (section < 0 || reloadedSections_[std::size_t(oldSection)]) return std::nullopt;
    return section;
}

std::optional<IndexPath> CollectionViewUpdate::Mapping::newIndexPath(const IndexPath& oldIndexPath) const {
    // The section must be tested first: mapItems leaves the item list empty for a deleted or
    // reloaded section.
    const auto section = newSection(oldIndexPath.section);
    if (!section) return std::nullopt;
    const auto& items = items_[std::size_t(oldIndexPath.section)];
    if (oldIndexPath.row < 0 || std::size_t(oldIndexPath.row) >= items.size()) return std::nullopt;
    const int item = items[std::size_t(oldIndexPath.row)];
    if (item < 0 || reloadedItems_.count(oldIndexPath)) return std::nullopt;
    const auto moved = movedItems_.find(oldIndexPath);
    // The row comes from items_, but a moved item can land in a section other than the one its old
    // section became. Moving (0, 2) to (1, 0) stores row 0 in items_ and section 1 in movedItems_,
    // which together give (1, 0).
    return IndexPath{moved == movedItems_.end() ? *section : moved->second, item};
}

bool CollectionViewUpdate::Mapping::isReloaded(const IndexPath& oldIndexPath) const {
    // A negative section turns into a huge unsigned value here, but the sign test below comes
    // before any indexing. Items of a reloaded section count as reloaded although reloadedItems_
    // doesn't list them.
    const auto section = std::size_t(oldIndexPath.section);
    return (oldIndexPath.section >= 0 && section < reloadedSections_.size() && reloadedSections_[section]) ||
           reloadedItems_.count(oldIndexPath);
}

// ---- Recording

void CollectionViewUpdate::insertSections(const std::set<int>& sections) {
    // Nothing is validated while recording, because the counts needed for it arrive with resolve.
    // The order of calls between different kinds of change has no effect on the mapping.
    insertedSections_.insert(sections.begin(), sections.end());
}

void CollectionViewUpdate::deleteSections(const std::set<int>& sections) {
    deletedSections_.insert(sections.begin(), sections.end());
}

void CollectionViewUpdate::reloadSections(const std::set<int>& sections) {
    reloadedSections_.insert(sections.begin(), sections.end());
}

void CollectionViewUpdate::moveSection(int section, int newSection) {
    // Kept as a list of pairs, so a second move of the same section is still there for mapSections
    // to refuse.
    movedSections_.emplace_back(section, newSection);
}

void CollectionViewUpdate::insertItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths) {
    insertedItems_.insert(insertedItems_.end(), indexPaths.begin(), indexPaths.end());
}

void CollectionViewUpdate::deleteItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths) {
    deletedItems_.insert(deletedItems_.end(), indexPaths.begin(), indexPaths.end());
}

void CollectionViewUpdate::reloadItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths) {
    reloadedItems_.insert(reloadedItems_.end(), indexPaths.begin(), indexPaths.end());
}

void CollectionViewUpdate::moveItemAtIndexPath(const IndexPath& indexPath, const IndexPath& newIndexPath) {
    // Repeated moves are kept too; liveItemChanges throws on a source or a target used twice.
    movedItems_.emplace_back(indexPath, newIndexPath);
}

bool CollectionViewUpdate::isEmpty() const {
    return insertedSections_.empty() && deletedSections_.empty() && reloadedSections_.empty() &&
           movedSections_.empty() && insertedItems_.empty() && deletedItems_.empty() && reloadedItems_.empty() &&
           movedItems_.empty();
}

// ---- Resolving

struct CollectionViewUpdate::ItemChanges {
    // Sets, so an index path recorded twice for the same kind of change counts once in the item
    // totals.
    std::set<IndexPath> deleted;  // before the batch
    std::set<IndexPath> reloaded; // before
    std::set<IndexPath> inserted; // after
    std::map<IndexPath, IndexPath> moves;
};

CollectionViewUpdate::Mapping CollectionViewUpdate::resolve(const std::vector<int>& countsBefore,
                                                            const std::vector<int>& countsAfter) const {
    // The order matters: each step relies on what the earlier ones stored or checked. Items can't
    // be judged before the fate of their sections is known, and mapItems needs counts that add up.
    Mapping mapping;
    mapping.sections_ = mapSections(int(countsBefore.size()), int(countsAfter.size()));
    mapping.reloadedSections_.assign(countsBefore.size(), 0);
    // mapSections has already thrown for a reloaded section outside the old range, so these
    // indexes fit the vector.
    for (int section : reloadedSections_) mapping.reloadedSections_[std::size_t(section)] = 1;
    const ItemChanges changes = liveItemChanges(countsBefore, countsAfter, mapping);
    checkItemCounts(changes, countsBefore, countsAfter, mapping);
    mapItems(changes, countsBefore, countsAfter, mapping);
    return mapping;
}

std::vector<int> CollectionViewUpdate::mapSections(int before, int after) const {
    // Old indexes are checked against the count before the update and new ones against the count
    // after, ahead of their use as vector indexes below.
    const auto checkOld = [before](int section, const char* verb) {
        if (section < 0 || section >= before)
            fail(std::string("attempt to ") + verb + " section " + number(section) + ", but there are only " +
                 number(before) + " sections before the update");
    };
    const auto checkNew = [after](int section, const char* verb) {
        if (section < 0 || section >= after)
            fail(std::string("attempt to ") + verb + " section " + number(section) + " but there are only " +
                 number(after) + " sections after the update");
    };
    for (int section : deletedSections_) checkOld(section, "delete");
    for (int section : reloadedSections_) {
        checkOld(section, "reload");
        // Reloaded sections aren't marked as leaving further down. They stay in the sequence and
        // take a new position, so a section can't be both.
        if (deletedSections_.count(section))
            fail("attempt to delete and reload the same section (" + number(section) + ")");
    }
    for (int section : insertedSections_) checkNew(section, "insert");

    std::vector<char> leaving(std::size_t(before), 0);
    std::vector<char> arriving(std::size_t(std::max(after, 0)), 0);
    for (int section : deletedSections_) leaving[std::size_t(section)] = 1;
    for (int section : insertedSections_) arriving[std::size_t(section)] = 1;
    // Each move marks its two ends as it is accepted, which is how a later move with the same
    // source or target is caught. Deleted sections are already marked as leaving, so the test for
    // them comes first to give the fitting message.
    for (const auto& [from, to] : movedSections_) {
        checkOld(from, "move");
        checkNew(to, "move a section to");
        if (deletedSections_.count(from) || reloadedSections_.count(from))
            fail("attempt to move section " + number(from) + ", which is being deleted or reloaded");
        if (leaving[std::size_t(from)]) fail("attempt to move section " + number(from) + " more than once");
        if (arriving[std::size_t(to)])
            fail("attempt to move section " + number(from) + " to section " + number(to) +
                 ", which is being inserted or is the target of another move");
        leaving[std::size_t(from)] = arriving[std::size_t(to)] = 1;
    }

    const long inserted = long(insertedSections_.size());
    const long deleted = long(deletedSections_.size());
    // Moves and reloads don't change the number of sections. With 3 before, 2 inserted and 1
    // deleted, there must be 4 after.
    if (after != before + inserted - deleted)
        fail("Invalid update: invalid number of sections.  The number of sections contained in the collection view "
             "after the update (" +
             number(after) +
             ") must be equal to the number of sections contained in the collection view before the update (" +
             number(before) + "), plus or minus the number of sections inserted or deleted (" + number(inserted) +
             " inserted, " + number(deleted) + " deleted).");

    std::vector<int> sections = mapSequence(before, after, leaving, arriving);
    // mapSequence left -1 for moved sections, so their targets are filled in afterwards. Moving
    // section 0 to 2 among four gives {2, 0, 1, 3}.
    for (const auto& [from, to] : movedSections_) sections[std::size_t(from)] = to;
    return sections;
}

// Keeps the item changes that matter on their own, dropping those in sections that are deleted,
// inserted or reloaded as a whole. Paths are range-checked before they can be dropped, so a bad
// index throws in any case.
CollectionViewUpdate::ItemChanges CollectionViewUpdate::liveItemChanges(const std::vector<int>& countsBefore,
                                                                        const std::vector<int>& countsAfter,
                                                                        const Mapping& mapping) const {
    const long before = long(countsBefore.size());
    const long after = long(countsAfter.size());
    const auto checkOld = [&](const IndexPath& path, const char* verb) {
        if (path.section < 0 || path.section >= before)
            fail(std::string("attempt to ") + verb + " item " + number(path.row) + " from section " +
                 number(path.section) + ", but there are only " + number(before) + " sections before the update");
        const int count = countsBefore[std::size_t(path.section)];
        if (path.row < 0 || path.row >= count)
            fail(std::string("attempt to ") + verb + " item " + number(path.row) + " from section " +
                 number(path.section) + " which only contains " + number(count) + " items before the update");
    };
    const auto checkNew = [&](const IndexPath& path, const char* verb) {
        if (path.section < 0 || path.section >= after)
            fail(std::string("attempt to ") + verb + " item " + number(path.row) + " into section " +
                 number(path.section) + ", but there are only " + number(after) + " sections after the update");
        const int count = countsAfter[std::size_t(path.section)];
        if (path.row < 0 || path.row >= count)
            fail(std::string("attempt to ") + verb + " item " + number(path.row) + " into section " +
                 number(path.section) + ", but there are only " + number(count) + " items in section " +
                 number(path.section) + " after the update");
    };
    // Live means that the old section continues and isn't reloaded, so its items are matched one
    // by one.
    const auto liveBefore = [&](int section) {
        return mapping.sections_[std::size_t(section)] >= 0 && !mapping.reloadedSections_[std::size_t(section)];
    };
    // The same property by new section number, reached through the mapping. An inserted section
    // has no old one pointing to it and stays 0, as does the new position of a reloaded section.
    std::vector<char> liveAfter(std::size_t(after), 0);
    for (std::size_t section = 0; section < mapping.sections_.size(); ++section)
        if (liveBefore(int(section))) liveAfter[std::size_t(mapping.sections_[section])] = 1;

    ItemChanges changes;
    for (const auto& path : deletedItems_) {
        checkOld(path, "delete");
        if (liveBefore(path.section)) changes.deleted.insert(path);
    }
    for (const auto& path : reloadedItems_) {
        checkOld(path, "reload");
        // This comes before the clash test, so deleting and reloading the same item is accepted
        // inside a section that is going away or being reloaded.
        if (!liveBefore(path.section)) continue;
        if (changes.deleted.count(path))
            fail("attempt to delete and reload the same index path (" + path.description() + ")");
        changes.reloaded.insert(path);
    }
    for (const auto& path : insertedItems_) {
        checkNew(path, "insert");
        if (liveAfter[std::size_t(path.section)]) changes.inserted.insert(path);
    }
    // The moves are keyed by source, which can't show two of them sharing a target, so targets are
    // gathered separately.
    std::set<IndexPath> targets;
    for (const auto& [from, to] : movedItems_) {
        checkOld(from, "move");
        checkNew(to, "move");
        const std::string paths = "(" + from.description() + ") to index path (" + to.description() + ")";
        // Unlike the other changes, a move isn't dropped here: it needs a live section at both
        // ends, or one end would have no item mapping to go into.
        if (!liveBefore(from.section) || !liveAfter[std::size_t(to.section)])
            fail("attempt to move index path " + paths +
                 ", but a section of either is being inserted, deleted or reloaded");
        if (changes.deleted.count(from))
            fail("attempt to perform a delete and a move from the same index path (" + from.description() + ")");
        if (changes.reloaded.count(from))
            fail("attempt to perform a reload and a move from the same index path (" + from.description() + ")");
        if (changes.inserted.count(to))
            fail("attempt to perform an insert and a move to the same index path (" + to.description() + ")");
        if (changes.moves.count(from)) fail("attempt to move index path " + paths + ", which is already being moved");
        if (!targets.insert(to).second)
            fail("attempt to move index path " + paths + ", which is the target of another move");
        changes.moves.emplace(from, to);
    }
    return changes;
}

// Checks that each live section's counts are explained by its changes, which mapSequence relies on
// to give every staying item a position.
void CollectionViewUpdate::checkItemCounts(const ItemChanges& changes, const std::vector<int>& countsBefore,
                                           const std::vector<int>& countsAfter, const Mapping& mapping) const {
    std::map<int, long> deleted, inserted, movedOut, movedIn;
    for (const auto& path : changes.deleted) ++deleted[path.section];
    for (const auto& path : changes.inserted) ++inserted[path.section];
    for (const auto& [from, to] : changes.moves) {
        // The source is numbered as before the update and the target as after, so they are
        // compared through the mapping. If section 0 becomes 2, a move from (0, 1) to (2, 0) stays
        // within one section and leaves its count alone.
        if (mapping.sections_[std::size_t(from.section)] == to.section) continue;
        ++movedOut[from.section];
        ++movedIn[to.section];
    }
    for (std::size_t old = 0; old < countsBefore.size(); ++old) {
        const int section = mapping.sections_[old];
        if (section < 0 || mapping.reloadedSections_[old]) continue;
        const long before = countsBefore[old];
        const long after = countsAfter[std::size_t(section)];
        // Arrivals are looked up by new section and departures by old. A section without an entry
        // reads as zero.
        const long in = inserted[section], out = deleted[int(old)];
        const long movedInto = movedIn[section], movedOutOf = movedOut[int(old)];
        // With 5 items before, 2 inserted, 1 deleted and 1 moved in, there must be 7 after.
        if (after == before + in - out + movedInto - movedOutOf) continue;
        fail("Invalid update: invalid number of items in section " + number(section) +
             ".  The number of items contained in an existing section after the update (" + number(after) +
             ") must be equal to the number of items contained in that section before the update (" + number(before) +
             "), plus or minus the number of items inserted or deleted from that section (" + number(in) +
             " inserted, " + number(out) +
             " deleted) and plus or minus the number of items moved into or out of "
             "that section (" +
             number(movedInto) + " moved in, " + number(movedOutOf) + " moved out).");
    }
}

void CollectionViewUpdate::mapItems(const ItemChanges& changes, const std::vector<int>& countsBefore,
                                    const std::vector<int>& countsAfter, Mapping& mapping) const {
    // One list for each old section; those of deleted and reloaded sections stay empty, which
    // newIndexPath never reaches because it asks newSection first.
    mapping.items_.resize(countsBefore.size());
    std::vector<std::vector<char>> leaving(countsBefore.size());
    std::vector<std::vector<char>> arriving(countsAfter.size());
    for (std::size_t section = 0; section < countsBefore.size(); ++section)
        leaving[section].assign(std::size_t(countsBefore[section]), 0);
    for (std::size_t section = 0; section < countsAfter.size(); ++section)
        arriving[section].assign(std::size_t(countsAfter[section]), 0);
    // leaving is indexed by old section and row, arriving by new ones. Both were range-checked in
    // liveItemChanges.
    for (const auto& path : changes.deleted) leaving[std::size_t(path.section)][std::size_t(path.row)] = 1;
    for (const auto& path : changes.inserted) arriving[std::size_t(path.section)][std::size_t(path.row)] = 1;
    for (const auto& [from, to] : changes.moves) {
        leaving[std::size_t(from.section)][std::size_t(from.row)] = 1;
        arriving[std::size_t(to.section)][std::size_t(to.row)] = 1;
    }
    for (std::size_t old = 0; old < countsBefore.size(); ++old) {
        const int section = mapping.sections_[old];
        if (section < 0 || mapping.reloadedSections_[old]) continue;
        // Reloaded items aren't marked as leaving, so they hold their place in the sequence.
        // Reloading row 1 of 3 gives {0, 1, 2}, and row 2 still maps to 2.
        mapping.items_[old] = mapSequence(countsBefore[old], countsAfter[std::size_t(section)], leaving[old],
                                          arriving[std::size_t(section)]);
    }
    // This has to follow the loop above, which replaces whole lists and leaves -1 for moved items.
    // The target section is stored even when it is the section's own new number.
    for (const auto& [from, to] : changes.moves) {
        mapping.items_[std::size_t(from.section)][std::size_t(from.row)] = to.row;
        mapping.movedItems_[from] = to.section;
    }
    // Handed over last and separately from the positions: newIndexPath uses it to answer nothing
    // for these items, and isReloaded to tell them from deleted ones.
    mapping.reloadedItems_ = changes.reloaded;
}

} // namespace ui
