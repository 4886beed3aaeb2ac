/*
 * Checks what a new user annotation starts with and how its setters change it. Colours are stored
 * per provider type and can be reached by type number or by a named getter, and the tests use both
 * routes to show they meet in the same slot. The title depends on the kit resources in force when
 * the object is made, so the title tests set those up before creating it. The remaining tests
 * cover ownership of the shown location and observation of the point.
 */
#include "Classes/Location/OVUserLocation.h"
#include "Platform/Foundation/Bundle.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/ScopedValue.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

const graphics::Color kRed = graphics::Color::rgba(1, 0, 0);

TEST(UserLocation, StartsWithTheAnnotationDefaults) {
    testsupport::useKitResources();
    const auto user = std::make_shared<OVUserLocation>();
    // The expected value fills both levels of the nested optional, so the check fails if either
    // one is empty.
    EXPECT_EQ(user->title(), std::optional<std::optional<std::string>>(std::string("Current Location")));
    EXPECT_EQ(user->subtitle(), std::nullopt);
    EXPECT_EQ(user->zPosition(), 100.0);
    EXPECT_FALSE(user->collides());
    EXPECT_FALSE(user->updating());
    EXPECT_EQ(user->location(), nullptr);
    EXPECT_EQ(user->mapKey(), nullptr);
    EXPECT_EQ(user->point(), graphics::Point{});
    // Treats provider types as consecutive integers from 0, with InactiveType as the last one that
    // has a slot.
    for (OVLocationProviderType type = 0; type <= OVUserLocation::InactiveType; ++type) {
        EXPECT_EQ(user->customColor(type), std::nullopt) << type;
    }
    EXPECT_EQ(user->isInflated(), std::nullopt) << "no enlarged marker";
}

TEST(UserLocation, TheTitleComesFromTheKitsStringTable) {
    testsupport::TemporaryDirectory directory;
    const auto bundle = directory.file("OrvaneResources.bundle");
    // The directory has to exist first, because opening an ofstream creates the file but not its
    // parent folders.
    std::filesystem::create_directories(bundle + "/Base.lproj");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the bundle is read.
    std::ofstream(bundle + "/Base.lproj/Localizable.strings") << "\"Current Location\" = \"You are here\";\n";
    // Declared outside the block so that the title can be read after the resource path set there
    // has gone out of scope.
    std::shared_ptr<OVUserLocation> user;
    {
        testsupport::ScopedValue kit(foundation::Bundle::setKitResourcesPath, bundle, testsupport::kitResourcesPath());
        user = std::make_shared<OVUserLocation>();
    }
    EXPECT_EQ(user->title(), std::optional<std::optional<std::string>>(std::string("You are here")));
}

TEST(UserLocation, EachProviderTypeHasItsOwnColourSlot) {
    using Getter = const std::optional<graphics::Color>& (OVUserLocation::*)() const;
    // Pairs a type number with the getter expected to show the same slot, so a mix-up between two
    // slots fails in both cases.
    struct Case {
        OVLocationProviderType type;
        Getter slot;
    };
    const Case cases[] = {
        {OVLocationProviderTypeNone, &OVUserLocation::colorUnknownCustom},
        {OVLocationProviderTypeSystem, &OVUserLocation::colorSystemCustom},
        {OVLocationProviderTypeBeacon, &OVUserLocation::colorBeaconCustom},
        {OVLocationProviderTypeSimulated, &OVUserLocation::colorSimulatedCustom},
        {OVUserLocation::InactiveType, &OVUserLocation::colorInactiveCustom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // A new object for each case, so no colour from an earlier case can hide a wrong slot.
        const auto user = std::make_shared<OVUserLocation>();
        user->setCustomColor(kRed, c.type);
        // The inner parentheses are needed because a call binds tighter than the .* operator.
        EXPECT_EQ(((*user).*c.slot)(), kRed);
        EXPECT_EQ(user->customColor(c.type), kRed);
        for (const auto& other : cases) {
            if (other.type != c.type) {
                EXPECT_EQ(user->customColor(other.type), std::nullopt) << other.type;
            }
        }
        // Setting an empty optional clears the slot again.
        user->setCustomColor(std::nullopt, c.type);
        EXPECT_EQ(user->customColor(c.type), std::nullopt);
    }
}

TEST(UserLocation, TypesWithoutASlotAreIgnored) {
    const auto user = std::make_shared<OVUserLocation>();
    // One slot is filled beforehand, so a stray write or clear by the slotless types would show in
    // the final loop, which expects red for the beacon type and nothing elsewhere.
    user->setColorBeaconCustom(kRed);
    for (OVLocationProviderType type : {5, -1, 100}) {
        user->setCustomColor(graphics::Color::rgba(0, 1, 0), type);
        EXPECT_EQ(user->customColor(type), std::nullopt) << type;
    }
    for (OVLocationProviderType type = 0; type <= OVUserLocation::InactiveType; ++type) {
        EXPECT_EQ(user->customColor(type), type == OVLocationProviderTypeBeacon ? std::optional(kRed) : std::nullopt);
    }
}

TEST(UserLocation, HoldsTheLocationItIsGivenAndLetsTheOldOneGo) {
    const auto user = std::make_shared<OVUserLocation>();
    auto first = std::make_shared<OVLocation>();
    const std::weak_ptr<OVLocation> firstWatch = first;
    user->setLocation(first);
    // From here on the annotation is the one that keeps the first location alive; the weak pointer
    // just watches.
    first.reset();
    ASSERT_NE(user->location(), nullptr) << "the location shown stays valid while shown";
    // lock() makes a temporary owner that ends with this statement, so it does not disturb the
    // expired() check below.
    EXPECT_EQ(user->location(), firstWatch.lock());

    const auto second = std::make_shared<OVLocation>();
    user->setLocation(second);
    EXPECT_EQ(user->location(), second);
    EXPECT_TRUE(firstWatch.expired()) << "the replaced location is not kept";
    user->setLocation(nullptr);
    EXPECT_EQ(user->location(), nullptr);
}

TEST(UserLocation, PointChangesAreObservable) {
    const auto user = std::make_shared<OVUserLocation>();
    std::vector<std::pair<graphics::Point, graphics::Point>> changes;
    auto observation = user->observePoint([&](const graphics::Point& oldPoint, const graphics::Point& newPoint) {
        changes.emplace_back(oldPoint, newPoint);
    });
    user->setPoint({3, 4});
    // Ends the observation, so the move to (5, 6) changes the point but adds no entry to the list.
    observation.invalidate();
    user->setPoint({5, 6});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, graphics::Point{});
    EXPECT_EQ(changes[0].second, (graphics::Point{3, 4}));
    EXPECT_EQ(user->point(), (graphics::Point{5, 6}));
}

} // namespace
