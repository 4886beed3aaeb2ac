/*
 * Checks a registry that refers to its managers weakly, so registering an object does not keep it
 * alive. The steps share one registry and build on each other: each expectation depends on which
 * managers were released before it. Dead entries stay as empty slots, counted by count() but left
 * out of allObjects(), until the next registration removes them.
 */
#include "Classes/Location/OVLocationManagerRegistry.h"

#include <gtest/gtest.h>

namespace {

// Stands in for a location manager.
class Manager : public foundation::Object {};
class OtherObject : public foundation::Object {};

TEST(OVLocationManagerRegistry, SharedListIsOneObject) {
    EXPECT_NE(OVLocationManagerRegistry::shared(), nullptr);
    EXPECT_EQ(OVLocationManagerRegistry::shared(), OVLocationManagerRegistry::shared());
}

TEST(OVLocationManagerRegistry, HoldsManagersWeaklyInCreationOrder) {
    OVLocationManagerRegistry registry;
    EXPECT_EQ(registry.count(), 0u);
    EXPECT_EQ(registry.firstPointer(), nullptr) << "empty: no first entry";

    auto released = std::make_shared<Manager>();
    registry.registerManager(released);
    released.reset();
    auto older = std::make_shared<Manager>();
    registry.registerManager(older);
    EXPECT_EQ(registry.count(), 1u) << "the registration dropped the released manager";
    EXPECT_EQ(registry.firstPointer<Manager>(), older);

    auto newer = std::make_shared<Manager>();
    registry.registerManager(newer);
    EXPECT_EQ(registry.firstPointer<Manager>(), older) << "the first entry is the older manager";
    EXPECT_EQ(registry.pointerAtIndex<Manager>(1), newer);
    EXPECT_EQ(registry.pointerAtIndex<OtherObject>(1), nullptr) << "no cast to another class";
    EXPECT_EQ(registry.pointerAtIndex(2), nullptr) << "out of range";

    older.reset();
    EXPECT_EQ(registry.count(), 2u) << "nothing is dropped between registrations";
    EXPECT_EQ(registry.firstPointer(), nullptr) << "the first entry reads as empty";
    EXPECT_EQ(registry.allObjects(), (std::vector<std::shared_ptr<foundation::Object>>{newer}));

    auto third = std::make_shared<Manager>();
    // Registering removes the dead slot of older before it appends: [empty, newer] becomes [newer,
    // third]. The count is 2 before and after, yet newer moves from index 1 to 0, so an index
    // holds only until the next registration.
    registry.registerManager(third);
    EXPECT_EQ(registry.count(), 2u);
    EXPECT_EQ(registry.firstPointer<Manager>(), newer);
    EXPECT_EQ(registry.pointerAtIndex<Manager>(1), third);
}

} // namespace
