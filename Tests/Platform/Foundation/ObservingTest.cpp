/*
 * Exercises an observable value and two weak containers, a list and a string-keyed map, through
 * their public calls. The observer tests mostly append what a callback receives to a local vector
 * and compare the whole sequence, so a wrong order, a missing call and an extra call all show up.
 * The container tests hold the strong references themselves and drop one to see the member vanish
 * from counts, lookups and snapshots.
 */
#include "Platform/Foundation/Observable.h"
#include "Platform/Foundation/WeakList.h"
#include "Platform/Foundation/WeakValueMap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace foundation;

namespace {

// One callback as a test recorded it. The label tells observers apart within a single vector,
// which keeps their interleaving visible, and the defaulted equality lets whole vectors be
// compared.
struct Change {
    std::string observer;
    int oldValue;
    int newValue;
    bool operator==(const Change&) const = default;
};

// GoogleTest finds this operator when a comparison fails and prints an entry as first:1->2.
std::ostream& operator<<(std::ostream& out, const Change& c) {
    return out << c.observer << ":" << c.oldValue << "->" << c.newValue;
}

struct Item {
    int id;
};

// Dereferences without a null check, so it relies on the snapshots from allObjects() holding live
// pointers only.
std::vector<int> ids(const std::vector<std::shared_ptr<Item>>& items) {
    std::vector<int> result;
    for (const auto& item : items) {
        result.push_back(item->id);
    }
    return result;
}

} // namespace

TEST(ObservableTest, NotifiesOldAndNewValueOnEverySetInRegistrationOrder) {
    Observable<int> value(1);
    std::vector<Change> changes;
    // The returned observation has to be kept: once it is destroyed the callback is no longer
    // called.
    const auto first = value.observe([&](int o, int n) { changes.push_back({"first", o, n}); });
    const auto second = value.observe([&](int o, int n) { changes.push_back({"second", o, n}); });

    value.set(2);
    // Setting an equal value still notifies, which gives the two 2->2 entries below.
    value.set(2);

    const std::vector<Change> expected = {{"first", 1, 2}, {"second", 1, 2}, {"first", 2, 2}, {"second", 2, 2}};
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(value.get(), 2);
}

TEST(ObservableTest, InitialObservationReportsCurrentValue) {
    Observable<int> value(7);
    std::vector<Change> changes;
    // The final true asks for a call during registration. There is no earlier value to report, so
    // the current one is passed twice: 7->7 without any set().
    const auto observation = value.observe([&](int o, int n) { changes.push_back({"o", o, n}); }, true);
    EXPECT_EQ(changes, (std::vector<Change>{{"o", 7, 7}}));
}

TEST(ObservableTest, EndedObservationStopsNotifications) {
    Observable<int> value;
    int destroyedCalls = 0;
    int invalidatedCalls = 0;
    int movedCalls = 0;
    // Wrapped in an optional so that the test can destroy the observation at a chosen point.
    std::optional<Observation> destroyed = value.observe([&](int, int) { ++destroyedCalls; });
    Observation invalidated = value.observe([&](int, int) { ++invalidatedCalls; });
    Observation moved = value.observe([&](int, int) { ++movedCalls; });
    // Moving hands the registration over without ending it, so the callback counts both set(1) and
    // set(2).
    Observation target = std::move(moved);

    value.set(1);
    destroyed.reset();
    invalidated.invalidate();
    value.set(2);
    EXPECT_EQ(destroyedCalls, 1);
    EXPECT_EQ(invalidatedCalls, 1);
    EXPECT_EQ(movedCalls, 2);

    // Assigning an empty observation ends the one that target held, so set(3) leaves the count at
    // 2.
    target = Observation();
    value.set(3);
    EXPECT_EQ(movedCalls, 2);
}

TEST(ObservableTest, ObservationOutlivingObservableIsSafe) {
    // The observable holds `held` as its value; the observer holds `captured`.
    auto held = std::make_shared<int>(1);
    auto captured = std::make_shared<int>(2);
    int calls = 0;
    auto value = std::make_unique<Observable<std::shared_ptr<int>>>(held);
    Observation observation =
        value->observe([&calls, captured](const std::shared_ptr<int>&, const std::shared_ptr<int>&) { ++calls; });
    // One ordinary notification first, so that a count still at 1 later means no further call was
    // made.
    value->set(held);
    ASSERT_EQ(calls, 1);

    value.reset();
    // The observation keeps nothing of what it observed alive.
    EXPECT_EQ(held.use_count(), 1);
    // Invalidating it afterwards lets go of the observer without calling it.
    observation.invalidate();
    // The callback captured its own copy of this pointer, so a count of one proves that the
    // callback itself has been destroyed.
    EXPECT_EQ(captured.use_count(), 1);
    EXPECT_EQ(calls, 1);
    // From then on it is spent: invalidating, moving and destroying it do nothing.
    observation.invalidate();
    Observation moved = std::move(observation);
    moved = Observation();
    EXPECT_EQ(calls, 1);
}

TEST(ObservableTest, ObserversMayChangeDuringNotification) {
    Observable<int> value;
    std::vector<Change> changes;
    // Both start out empty and are declared ahead of the first callback, which refers to them by
    // reference and fills or ends them while it runs.
    Observation second;
    Observation added;
    const auto first = value.observe([&](int o, int n) {
        changes.push_back({"first", o, n});
        // Runs during set(1) before the second observer's turn, so that observer never records
        // anything. During set(2) it hits an observation that has already ended.
        second.invalidate();
        if (n == 1) {
            // An observer added during set(1) misses that round and first hears 1->2. The test on
            // n keeps set(2) from replacing it with a new one.
            added = value.observe([&](int o2, int n2) { changes.push_back({"added", o2, n2}); });
        }
    });
    second = value.observe([&](int o, int n) { changes.push_back({"second", o, n}); });

    value.set(1);
    value.set(2);

    const std::vector<Change> expected = {{"first", 0, 1}, {"first", 1, 2}, {"added", 1, 2}};
    EXPECT_EQ(changes, expected);
}

TEST(ObservableTest, ObserverMayDestroyTheObservable) {
    auto value = std::make_unique<Observable<int>>(0);
    std::vector<Change> changes;
    const auto destroyer = value->observe([&](int o, int n) {
        changes.push_back({"destroyer", o, n});
        // Destroys the observable while its own set() is still on the stack. The round must finish
        // regardless: the later observer still gets 0->5.
        value.reset();
    });
    const auto after = value->observe([&](int o, int n) { changes.push_back({"after", o, n}); });

    value->set(5);

    const std::vector<Change> expected = {{"destroyer", 0, 5}, {"after", 0, 5}};
    EXPECT_EQ(changes, expected);
}

TEST(WeakListTest, KeepsOrderIgnoresDuplicatesAndDropsDeadMembers) {
    WeakList<Item> list;
    const auto a = std::make_shared<Item>(Item{1});
    auto b = std::make_shared<Item>(Item{2});
    const auto c = std::make_shared<Item>(Item{3});
    EXPECT_TRUE(list.add(a));
    EXPECT_TRUE(list.add(b));
    EXPECT_TRUE(list.add(c));
    EXPECT_FALSE(list.add(a));
    EXPECT_EQ(ids(list.allObjects()), (std::vector<int>{1, 2, 3}));

    // Kept only for comparison and never dereferenced, since the object is gone after the reset.
    const Item* deadAddress = b.get();
    b.reset();
    EXPECT_EQ(list.count(), 2u);
    EXPECT_FALSE(list.contains(deadAddress));
    EXPECT_EQ(ids(list.allObjects()), (std::vector<int>{1, 3}));

    EXPECT_TRUE(list.remove(a.get()));
    EXPECT_FALSE(list.remove(a.get()));
    EXPECT_FALSE(list.contains(a.get()));
    EXPECT_TRUE(list.contains(c.get()));
    // A member that was removed comes back at the end, not in its old place, hence 3 before 1.
    EXPECT_TRUE(list.add(a));
    EXPECT_EQ(ids(list.allObjects()), (std::vector<int>{3, 1}));
}

TEST(WeakListTest, ForEachToleratesChangesFromInside) {
    WeakList<Item> list;
    const auto a = std::make_shared<Item>(Item{1});
    const auto b = std::make_shared<Item>(Item{2});
    const auto c = std::make_shared<Item>(Item{3});
    const auto d = std::make_shared<Item>(Item{4});
    for (const auto& item : {a, b, c}) {
        list.add(item);
    }

    std::vector<int> visited;
    list.forEach([&](const std::shared_ptr<Item>& item) {
        visited.push_back(item->id);
        if (item == a) {
            // Taken out before its turn, so it is not visited, while the member added next is in
            // the list but has to wait for the next pass: 1, 2 visited against 1, 2, 4 stored.
            list.remove(c.get());
            list.add(d);
        }
    });

    EXPECT_EQ(visited, (std::vector<int>{1, 2}));
    EXPECT_EQ(ids(list.allObjects()), (std::vector<int>{1, 2, 4}));
}

TEST(WeakListTest, ConcurrentChangesAndIteration) {
    WeakList<Item> list;
    const auto keeper = std::make_shared<Item>(Item{0});
    list.add(keeper);
    std::thread changer([&] {
        for (int n = 0; n < 2000; ++n) {
            // The only strong reference lasts one iteration. Even items are removed explicitly,
            // odd ones simply expire, so both ways of leaving the list run against the iteration
            // below.
            const auto item = std::make_shared<Item>(Item{n});
            list.add(item);
            if (n % 2 == 0) {
                list.remove(item.get());
            }
        }
    });
    int keeperSeen = 0;
    for (int n = 0; n < 2000; ++n) {
        // The keeper stays in the list throughout, so each of the 2000 passes must meet it exactly
        // once.
        list.forEach([&](const std::shared_ptr<Item>& item) { keeperSeen += item == keeper; });
    }
    // The count is exact only after the join, when 1000 items have been removed and 1000 have
    // expired.
    changer.join();
    EXPECT_EQ(keeperSeen, 2000);
    EXPECT_EQ(list.count(), 1u);
}

TEST(WeakValueMapTest, DeadValuesReadAsAbsent) {
    WeakValueMap<std::string, Item> map;
    const auto one = std::make_shared<Item>(Item{1});
    auto two = std::make_shared<Item>(Item{2});
    map.set("one", one);
    map.set("two", two);
    // The pointer returned here is a temporary that dies with the statement, so the reset below
    // really drops the last reference.
    EXPECT_EQ(map.get("two"), two);
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"one", "two"}));

    two.reset();
    EXPECT_EQ(map.get("two"), nullptr);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"one"}));
    // An expired entry counts as absent here too, so removing it reports false.
    EXPECT_FALSE(map.remove("two"));

    const auto replacement = std::make_shared<Item>(Item{3});
    map.set("one", replacement);
    EXPECT_EQ(map.get("one"), replacement);
    // Storing null removes the key.
    map.set("one", nullptr);
    EXPECT_TRUE(map.isEmpty());
}
