/*
 * Keeps the section numbers of a list change sorted and free of repeats.
 */
#include "Classes/MapScreen/MapPicker/OVDTableViewUpdate.h"

#include <algorithm>

namespace {

// Sorting comes first because std::unique drops only neighbouring repeats: {3, 1, 3} becomes {1,
// 3, 3} and then {1, 3}.
std::vector<int> ascendingOnce(std::vector<int> sections) {
    std::sort(sections.begin(), sections.end());
    sections.erase(std::unique(sections.begin(), sections.end()), sections.end());
    return sections;
}

} // namespace

void OVDTableViewUpdate::setAddedSections(std::vector<int> sections) {
    addedSections_ = ascendingOnce(std::move(sections));
}

void OVDTableViewUpdate::setRemovedSections(std::vector<int> sections) {
    removedSections_ = ascendingOnce(std::move(sections));
}

bool OVDTableViewUpdate::isEmpty() const {
    return addedSections_.empty() && removedSections_.empty() && addedRows_.empty() && removedRows_.empty();
}
