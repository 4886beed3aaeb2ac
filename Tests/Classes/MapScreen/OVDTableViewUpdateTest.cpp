// One change of a picker list: empty until something went or came, and
// its sections kept ascending and once.

#include "Classes/MapScreen/MapPicker/OVDTableViewUpdate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(OVDTableViewUpdate, EmptyUntilAnyPartHasSomething) {
    EXPECT_TRUE(OVDTableViewUpdate().isEmpty());
    // Each entry fills just one of the four parts, so an isEmpty() that overlooked a part would
    // fail for that entry.
    const std::vector<void (*)(OVDTableViewUpdate&)> parts = {
        [](OVDTableViewUpdate& update) { update.setAddedSections({0}); },
        [](OVDTableViewUpdate& update) { update.setRemovedSections({0}); },
        [](OVDTableViewUpdate& update) {
            update.setAddedRows({{0, 0}});
        },
        [](OVDTableViewUpdate& update) {
            update.setRemovedRows({{0, 0}});
        },
    };
    for (const auto& part : parts) {
        // A fresh update for each part keeps an earlier change from hiding a part that is not
        // counted.
        OVDTableViewUpdate update;
        part(update);
        EXPECT_FALSE(update.isEmpty());
    }
}

TEST(OVDTableViewUpdate, SectionsAscendingAndOnce) {
    OVDTableViewUpdate update;
    // The input is out of order and holds 3 twice; sorting and dropping the repeat gives 0, 1, 3.
    // Removed sections follow the same rule, so 2, 2 becomes a single 2.
    update.setAddedSections({3, 0, 3, 1});
    update.setRemovedSections({2, 2});
    EXPECT_EQ(update.addedSections(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(update.removedSections(), std::vector<int>{2});
}

} // namespace
