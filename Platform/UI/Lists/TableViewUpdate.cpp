/*
 * Collects one batch of section and row changes, then works out from the row counts before and
 * after it where each new row comes from. The edit methods only record; indexes and counts are
 * checked in resolve(). There the section indexes are checked first, then the section count, then
 * the row indexes, because the mapping steps use those values to index vectors directly.
 * mapSections pairs new sections with old ones, mapRows does the same for the rows of each section
 * that is kept, and a last pass inverts the result for lookups by old path. resolve() is const, so
 * a batch that throws stays as it was.
 */
#include "Platform/UI/Lists/TableViewUpdate.h"

#include "Platform/Foundation/Exception.h"

#include <string>

namespace ui {

namespace {

// Does not return, so code after a failed check can rely on the condition that was tested.
[[noreturn]] void fail(const std::string& reason) {
    throw foundation::Exception(foundation::InternalInconsistencyException, reason);
}

std::string number(std::size_t value) { return std::to_string(value); }
std::string number(int value) { return std::to_string(value); }

// The upper end is excluded: a count of 3 allows 0 to 2, and a count of 0 allows no index.
bool inRange(int index, int count) { return index >= 0 && index < count; }

// Walks the whole set; each comparison adds 1 or 0. The caller must pass an old section for
// deletions and a new one for insertions, since the paths are numbered that way.
int rowsInSection(const std::set<IndexPath>& paths, int section) {
    int count = 0;
    for (const IndexPath& path : paths) count += path.section == section;
    return count;
}

} // namespace

// The set keeps one entry for a section named twice. This matters because resolve() uses the set
// sizes in its section count.
void TableViewUpdate::deleteSections(const std::vector<int>& sections) {
    deletedSections_.insert(sections.begin(), sections.end());
}
void TableViewUpdate::insertSections(const std::vector<int>& sections) {
    insertedSections_.insert(sections.begin(), sections.end());
}
void TableViewUpdate::reloadSections(const std::vector<int>& sections) {
    reloadedSections_.insert(sections.begin(), sections.end());
}
// Unlike the sets, this list keeps the order of the calls and any repeated entry; mapSections
// reports two moves to the same target.
void TableViewUpdate::moveSection(int section, int newSection) { movedSections_.emplace_back(section, newSection); }
void TableViewUpdate::deleteRows(const std::vector<IndexPath>& indexPaths) {
    deletedRows_.insert(indexPaths.begin(), indexPaths.end());
}
void TableViewUpdate::insertRows(const std::vector<IndexPath>& indexPaths) {
    insertedRows_.insert(indexPaths.begin(), indexPaths.end());
}
void TableViewUpdate::reloadRows(const std::vector<IndexPath>& indexPaths) {
    reloadedRows_.insert(indexPaths.begin(), indexPaths.end());
}
// Keyed by the old path, so a second move of the same row replaces the first one's target and a
// row has one destination at most.
void TableViewUpdate::moveRow(const IndexPath& indexPath, const IndexPath& newIndexPath) {
    movedRows_[indexPath] = newIndexPath;
}

bool TableViewUpdate::isEmpty() const {
    return deletedSections_.empty() && insertedSections_.empty() && reloadedSections_.empty() &&
           movedSections_.empty() && deletedRows_.empty() && insertedRows_.empty() && reloadedRows_.empty() &&
           movedRows_.empty();
}

// ---- Resolving

TableViewUpdate::Result TableViewUpdate::resolve(const std::vector<int>& before, const std::vector<int>& after) const {
    const int sectionsBefore = int(before.size());
    const int sectionsAfter = int(after.size());
    checkSectionIndexes(sectionsBefore, sectionsAfter);
    // Moves and reloads leave the number of sections alone, so only insertions and deletions
    // count: 3 sections with 2 inserted and 1 deleted must give 4.
    const int expected = sectionsBefore + int(insertedSections_.size()) - int(deletedSections_.size());
    if (sectionsAfter != expected)
        fail("Invalid update: invalid number of sections.  The number of sections contained in the table view after "
             "the update (" +
             number(sectionsAfter) +
             ") must be equal to the number of sections contained in the table view before "
             "the update (" +
             number(sectionsBefore) + "), plus or minus the number of sections inserted or deleted (" +
             number(insertedSections_.size()) + " inserted, " + number(deletedSections_.size()) + " deleted).");
    // Must come before the mapping, which indexes by these sections and rows without further range
    // checks.
    checkRowIndexes(before, after);

    Result result;
    result.oldSections = mapSections(sectionsBefore, sectionsAfter);
    result.freshSections.resize(std::size_t(sectionsAfter));
    result.rows.resize(std::size_t(sectionsAfter));
    // Old sections and rows start out as gone (-1); the loops below fill in only those that are
    // carried over.
    result.newSectionsOfOld.assign(before.size(), -1);
    result.newPathsOfOld.resize(before.size());
    for (std::size_t section = 0; section < before.size(); ++section)
        result.newPathsOfOld[section].assign(std::size_t(before[section]), IndexPath{-1, -1});
    for (int section = 0; section < sectionsAfter; ++section) {
        const int old = result.oldSections[std::size_t(section)];
        // A section that was moved as well as reloaded is fresh too, because the test looks at the
        // old index it came from.
        const bool fresh = old < 0 || reloadedSections_.count(old);
        result.freshSections[std::size_t(section)] = fresh;
        auto& rows = result.rows[std::size_t(section)];
        // Rows of a fresh section are all new, so its count is taken from `after` as it is and
        // mapRows, with its count check, is skipped.
        if (fresh) {
            rows.assign(std::size_t(after[std::size_t(section)]), RowSource{});
            continue;
        }
        // Reached only by sections that are kept, which is why newSection() gives nullopt for a
        // reloaded one.
        result.newSectionsOfOld[std::size_t(old)] = section;
        rows = mapRows(old, section, before[std::size_t(old)], after[std::size_t(section)]);
    }
    // Inverts the row map. The old section is read from the source, not from the section being
    // walked, because a moved row may come from elsewhere. Reloaded rows are fresh and so stay
    // marked as gone, although their source still names the old path.
    for (int section = 0; section < sectionsAfter; ++section) {
        const auto& rows = result.rows[std::size_t(section)];
        for (int row = 0; row < int(rows.size()); ++row) {
            const RowSource& source = rows[std::size_t(row)];
            if (!source.fresh)
                result.newPathsOfOld[std::size_t(source.old.section)][std::size_t(source.old.row)] = {section, row};
        }
    }
    return result;
}

// Old indexes are held against the count before the batch and new ones against the count after it.
// With 2 sections before and 3 after, inserting section 2 is valid but deleting section 2 throws.
void TableViewUpdate::checkSectionIndexes(int before, int after) const {
    const auto checkOld = [&](int section) {
        if (!inRange(section, before))
            fail("attempt to delete section " + number(section) + ", but there are only " + number(before) +
                 " sections before the update");
    };
    for (const int section : deletedSections_) checkOld(section);
    for (const int section : reloadedSections_) checkOld(section);
    for (const int section : insertedSections_)
        if (!inRange(section, after))
            fail("attempt to insert section " + number(section) + " but there are only " + number(after) +
                 " sections after the update");
    for (const auto& [from, to] : movedSections_) {
        if (!inRange(from, before))
            fail("attempt to move section " + number(from) + ", but there are only " + number(before) +
                 " sections before the update");
        if (!inRange(to, after))
            fail("attempt to move section " + number(from) + " to section " + number(to) + ", but there are only " +
                 number(after) + " sections after the update");
        // A section both deleted and moved would be taken away once by mapSections but counted
        // twice, so the old sections left over would no longer match the free places.
        if (deletedSections_.count(from)) fail("attempt to delete and move the same section (" + number(from) + ")");
        if (insertedSections_.count(to)) fail("attempt to insert and move to the same section (" + number(to) + ")");
    }
}

void TableViewUpdate::checkRowIndexes(const std::vector<int>& before, const std::vector<int>& after) const {
    const int sectionsBefore = int(before.size());
    const int sectionsAfter = int(after.size());
    // The section is tested before the row, since the row count can be read only for a section
    // that exists.
    const auto checkOld = [&](const IndexPath& path) {
        if (!inRange(path.section, sectionsBefore))
            fail("attempt to delete row " + number(path.row) + " from section " + number(path.section) +
                 ", but there are only " + number(sectionsBefore) + " sections before the update");
        const int rows = before[std::size_t(path.section)];
        if (!inRange(path.row, rows))
            fail("attempt to delete row " + number(path.row) + " from section " + number(path.section) +
                 " which only contains " + number(rows) + " rows before the update");
    };
    // The counterpart for insertions: the path must exist in the table after the batch, so a row
    // may be inserted at index 4 only if its section ends up with at least 5 rows.
    const auto checkNew = [&](const IndexPath& path) {
        if (!inRange(path.section, sectionsAfter))
            fail("attempt to insert row " + number(path.row) + " into section " + number(path.section) +
                 ", but there are only " + number(sectionsAfter) + " sections after the update");
        const int rows = after[std::size_t(path.section)];
        if (!inRange(path.row, rows))
            fail("attempt to insert row " + number(path.row) + " into section " + number(path.section) +
                 ", but there are only " + number(rows) + " rows in section " + number(path.section) +
                 " after the update");
    };
    for (const IndexPath& path : deletedRows_) checkOld(path);
    for (const IndexPath& path : reloadedRows_) {
        checkOld(path);
        if (deletedRows_.count(path))
            fail("attempt to delete and reload the same index path (" + path.description() + ")");
    }
    for (const IndexPath& path : insertedRows_) checkNew(path);
    // The map of moves is keyed by source and cannot show two moves with one target, so the
    // targets are gathered here; a failed insert means the place is already taken.
    std::set<IndexPath> destinations;
    for (const auto& [from, to] : movedRows_) {
        // The section test short-circuits the row test, and the message gives 0 rows when the
        // section itself does not exist.
        if (!inRange(from.section, sectionsBefore) || !inRange(from.row, before[std::size_t(from.section)]))
            fail("attempt to move index path " + from.description() + " that does not exist - there are only " +
                 number(inRange(from.section, sectionsBefore) ? before[std::size_t(from.section)] : 0) +
                 " rows in section " + number(from.section) + " before the update");
        if (!inRange(to.section, sectionsAfter) || !inRange(to.row, after[std::size_t(to.section)]))
            fail("attempt to move index path " + from.description() + " to index path " + to.description() +
                 " that does not exist - there are only " +
                 number(inRange(to.section, sectionsAfter) ? after[std::size_t(to.section)] : 0) + " rows in section " +
                 number(to.section) + " after the update");
        // Keeps deleted and moved rows apart, so that the count in mapRows takes each leaving row
        // away once.
        if (deletedRows_.count(from) || reloadedRows_.count(from))
            fail("attempt to delete and move the same index path (" + from.description() + ")");
        if (insertedRows_.count(to) || !destinations.insert(to).second)
            fail("attempt to perform an insert and a move to the same index path (" + to.description() + ")");
    }
}

// Gives each new section its old index, or -1 if inserted. Insertions and moves claim their places
// first, and the remaining old sections fill the gaps in their old order. Moving section 2 of
// three to 0 gives {2, 0, 1}: place 0 is claimed, then 0 and 1 follow.
std::vector<int> TableViewUpdate::mapSections(int before, int after) const {
    // Has to differ from -1, which already means an inserted section.
    constexpr int unset = -2;
    std::vector<int> oldSections(std::size_t(after), unset);
    for (const int section : insertedSections_) oldSections[std::size_t(section)] = -1;
    // Holds the old sections that must not fill a gap: deleted ones, and moved ones that have a
    // place already.
    std::set<int> gone = deletedSections_;
    for (const auto& [from, to] : movedSections_) {
        if (oldSections[std::size_t(to)] != unset)
            fail("attempt to move section " + number(from) + " to section " + number(to) +
                 ", which another change already fills");
        oldSections[std::size_t(to)] = from;
        gone.insert(from);
    }
    int next = 0;
    // `next` only goes forward, so sections that were not moved keep their order. The count check
    // in resolve() makes sure there are enough of them for the gaps.
    for (int& old : oldSections) {
        if (old != unset) continue;
        while (next < before && gone.count(next)) ++next;
        old = next++;
    }
    return oldSections;
}

// Moves count separately from insertions and deletions. For example, 4 rows with 2 inserted, 1
// deleted, 1 moved in and none moved out must give 6.
void TableViewUpdate::checkRowCount(int section, int after, int before, int inserted, int deleted, int movedIn,
                                    int movedOut) const {
    if (after == before + inserted - deleted + movedIn - movedOut) return;
    fail("Invalid update: invalid number of rows in section " + number(section) +
         ".  The number of rows contained in an existing section after the update (" + number(after) +
         ") must be equal to the number of rows contained in that section before the update (" + number(before) +
         "), plus or minus the number of rows inserted or deleted from that section (" + number(inserted) +
         " inserted, " + number(deleted) +
         " deleted) and plus or minus the number of rows moved into or out of "
         "that section (" +
         number(movedIn) + " moved in, " + number(movedOut) + " moved out).");
}

// Works like mapSections, for the rows of one kept section: insertions and moves are placed by new
// index, then the surviving old rows fill the gaps in order. With 3 rows, deleting row 0 and
// inserting row 2 gives old row 1, old row 2, then a fresh row.
std::vector<TableViewUpdate::RowSource> TableViewUpdate::mapRows(int oldSection, int newSection, int before,
                                                                 int after) const {
    std::map<int, RowSource> placed;
    for (const IndexPath& path : insertedRows_)
        if (path.section == newSection) placed[path.row] = RowSource{};
    int movedOut = 0;
    for (const auto& [from, to] : movedRows_) {
        // A move within the section counts as one out and one in, so it leaves the total
        // unchanged.
        movedOut += from.section == oldSection;
        if (to.section == newSection) placed[to.row] = RowSource{from, false};
    }
    const int inserted = rowsInSection(insertedRows_, newSection);
    // Holds because checkRowIndexes has ruled out an insertion and a move, or two moves, to the
    // same place.
    const int movedIn = int(placed.size()) - inserted;
    // Must pass before the gaps are filled: it makes the number of gaps equal to the number of
    // surviving rows, so `next` stays below `before`.
    checkRowCount(newSection, after, before, inserted, rowsInSection(deletedRows_, oldSection), movedIn, movedOut);

    std::vector<RowSource> rows(static_cast<std::size_t>(after));
    int next = 0;
    // Reloaded rows are not listed here, because they keep their turn in the order and are only
    // marked fresh.
    const auto leaves = [&](int row) {
        const IndexPath path{oldSection, row};
        return deletedRows_.count(path) || movedRows_.count(path);
    };
    for (int row = 0; row < after; ++row) {
        if (const auto entry = placed.find(row); entry != placed.end()) {
            rows[std::size_t(row)] = entry->second;
            continue;
        }
        while (next < before && leaves(next)) ++next;
        const IndexPath old{oldSection, next++};
        // A reloaded row keeps its old path in the source even though it is fresh.
        rows[std::size_t(row)] = RowSource{old, reloadedRows_.count(old) != 0};
    }
    return rows;
}

// A path outside the old table gives nullopt just as a deleted row does, so callers cannot tell
// the two apart.
std::optional<IndexPath> TableViewUpdate::Result::newIndexPath(const IndexPath& old) const {
    if (old.section < 0 || std::size_t(old.section) >= newPathsOfOld.size()) return std::nullopt;
    const auto& rows = newPathsOfOld[std::size_t(old.section)];
    if (old.row < 0 || std::size_t(old.row) >= rows.size()) return std::nullopt;
    const IndexPath& path = rows[std::size_t(old.row)];
    return path.section < 0 ? std::nullopt : std::optional(path);
}

// The same rule for sections: an index out of range, a deleted section and a reloaded one all give
// nullopt.
std::optional<int> TableViewUpdate::Result::newSection(int old) const {
    if (old < 0 || std::size_t(old) >= newSectionsOfOld.size()) return std::nullopt;
    const int section = newSectionsOfOld[std::size_t(old)];
    return section < 0 ? std::nullopt : std::optional(section);
}

} // namespace ui
