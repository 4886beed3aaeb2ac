/*
 * Feeds fixes from a simulated device to the system location provider and checks the map, point,
 * accuracy, warnings and errors that come out. A test builds a small venue, gives its maps a
 * simple GPS transform, starts the provider and delivers fixes through the device, pumping the
 * main run loop so that they arrive. With platform indoor positioning on, a fix goes to the map of
 * its floor; without a floor, or with indoor positioning off, the outdoor areas decide. A refused
 * fix yields no location but leaves a warning, which the next accepted fix clears. Access errors
 * take a separate path, through the authorization status.
 */
#include "Classes/Location/OVSystemLocationProvider.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/Environment.h"
#include "Tests/Support/ScopedValue.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using foundation::JSON;
using foundation::ManualClock;
using foundation::RunLoop;
using location::AuthorizationStatus;

namespace {

// Every map of the venue takes the GPS plane (multiplier 1) to map units
// at 1024 units per degree, longitude 14° at x = 0 and latitude 46° at
// y = 0, so that the tests' points are exact.
constexpr double kUnitsPerDegree = 1024;
// Equal to kUnitsPerDegree, so a map covers exactly one degree each way: longitude 14 to 15 and
// latitude 46 down to 45.
constexpr double kMapSide = 1024;

double longitudeAt(double x) { return 14 + x / kUnitsPerDegree; }
// Latitude falls as y grows: y = 512 is latitude 45.5.
double latitudeAt(double y) { return 46 - y / kUnitsPerDegree; }
// Accuracies come in metres but are delivered in map units, so expected values go through the same
// metres-per-degree constant as the provider's.
double mapUnitsFor(double metres) {
    return metres / OVSystemLocationProvider::MetersPerLatitudeDegree * kUnitsPerDegree;
}

// The corners as x,y pairs in one string, going round the square: (from, from), (to, from), (to,
// to), (from, to).
JSON square(double from, double to) {
    return std::to_string(from) + "," + std::to_string(from) + "," + std::to_string(to) + "," + std::to_string(from) +
           "," + std::to_string(to) + "," + std::to_string(to) + "," + std::to_string(from) + "," + std::to_string(to);
}

// Indoor floors: level 0 is "m0" and level 1 "m1". Outdoor areas, in this
// order: one on a map the data does not describe, around the origin; "park"
// (map "o2", 250..1000) and "plaza" (map "o1", 0..500), which overlap.
JSON venue(bool appleLocation) {
    const JSON size = {{"width", kMapSide}, {"height", kMapSide}};
    JSON m0 = {{"id", "m0"}, {"apple_level", 0}}, m1 = {{"id", "m1"}, {"apple_level", 1}};
    JSON o1 = {{"id", "o1"}, {"is_outdoor", true}}, o2 = {{"id", "o2"}, {"is_outdoor", true}};
    // Each map gets the same size, which the indoor bounds check depends on.
    for (JSON* map : {&m0, &m1, &o1, &o2}) map->update(size);
    return {{"apple_location", appleLocation},
            {"apple_maps", {m0, m1}},
            {"outdoor_maps", {o1, o2}},
            {"outdoor_areas",
             {{{"id", 300}, {"map", "gone"}, {"type", "outdoor_area"}, {"area", square(-10, 10)}},
              {{"id", 301}, {"map", "o2"}, {"type", "outdoor_area"}, {"area", square(250, 1000)}},
              {{"id", 302}, {"map", "o1"}, {"type", "outdoor_area"}, {"area", square(0, 500)}}}}};
}

// Longitude 14.5 gives 1024 * 14.5 - 14336 = 512. For latitude the plane's second axis has to be
// the negated latitude: 1024 * -45.5 + 47104 = 512, which agrees with latitudeAt().
void setGPSTransform(OVMap& map) {
    map.setGpsMultiplier(1);
    map.setGpsTransform({kUnitsPerDegree, 0, 0, kUnitsPerDegree, -14 * kUnitsPerDegree, 46 * kUnitsPerDegree});
}

// Takes map units and turns them back into degrees, so a test can expect the same x and y it put
// in. Latitude comes from y and is passed first. Leaving out the floor makes a fix without one,
// which is not the same as floor 0.
location::LocationPtr fixAt(double x, double y, double accuracy, std::optional<long> floor = std::nullopt) {
    return std::make_shared<location::Location>(location::Coordinate2D{latitudeAt(y), longitudeAt(x)}, accuracy, floor,
                                                foundation::Clock::current()->now());
}

class Delegate : public OVLocationProviderDelegate {
public:
    std::vector<OVLocationPtr> locations;
    std::vector<foundation::ErrorPtr> errors;
    void locationProvider(OVLocationProvider&, const OVLocationPtr& location) override {
        locations.push_back(location);
    }
    void locationProvider(OVLocationProvider&, const foundation::ErrorPtr& error) override { errors.push_back(error); }
};

class SystemLocationProviderTest : public ::testing::Test {
protected:
    // Access is granted before any provider exists, so start() neither prompts nor reports an
    // error.
    SystemLocationProviderTest() { device->setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse); }
    ~SystemLocationProviderTest() override {
        // The provider is shut down and released, and its remaining tasks run, while the device
        // and clock scopes are still in place.
        if (provider) provider->shutdown();
        provider.reset();
        pump();
    }
    static void pump() { RunLoop::main().runPendingTasks(); }

    // Pass false to turn platform indoor positioning off.
    void start(bool appleLocation = true) {
        data =
            OVClientLocationData::detachedDataWithJSON(venue(appleLocation), OVEditorKey::keyWithIdentifier("app-1"));
        // The venue's JSON carries no transform, so the maps must be given one here, before the
        // first fix arrives. Indoor and outdoor maps are held in separate collections and both
        // need it.
        for (const auto& [level, map] : data->appleLocationMaps()) setGPSTransform(*map);
        for (const auto& [key, map] : data->outdoorAreaMaps()) setGPSTransform(*map);
        provider = OVSystemLocationProvider::create(data, delegate);
        pump();
    }
    // The fix reaches the provider through the device; answers the location
    // it delivered, or nullptr.
    OVLocationPtr deliver(const location::LocationPtr& fix) {
        // A refused fix leaves the earlier locations in the list, so the last entry alone could be
        // an old one; only a grown count shows that this fix was delivered.
        const std::size_t before = delegate->locations.size();
        device->deliverLocation(fix);
        pump();
        return delegate->locations.size() > before ? delegate->locations.back() : nullptr;
    }
    std::vector<std::string> warnings() const { return provider->warningStateInsertionOrder(); }
    std::string warning(const std::string& identifier) const {
        const auto& states = provider->currentWarningStates();
        const auto found = states.find(identifier);
        // An empty string means that the warning is not set.
        return found == states.end() ? std::string() : found->second;
    }

    ManualClock::Scope time;
    location::Environment::Scope device;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    OVClientLocationDataPtr data;
    OVSystemLocationProviderPtr provider;
};

TEST_F(SystemLocationProviderTest, StartsLocationUpdatesAndStopsThemAtShutdown) {
    start();
    EXPECT_EQ(provider->type(), OVLocationProviderTypeSystem);
    ASSERT_TRUE(provider->locationManager());
    EXPECT_EQ(provider->locationManager()->delegate().get(), provider.get());
    EXPECT_EQ(device->locationUpdaterCount(), 1u);
    EXPECT_EQ(provider->locationError(), nullptr);

    provider->shutdown();
    EXPECT_EQ(provider->locationManager(), nullptr);
    EXPECT_EQ(device->locationUpdaterCount(), 0u);
    // The fix still goes out through the device, but nobody is listening any more.
    EXPECT_EQ(deliver(fixAt(100, 100, 5, 0)), nullptr);
}

TEST_F(SystemLocationProviderTest, IndoorFixIsPlacedOnTheMapOfItsFloorWhateverItsAccuracy) {
    start();
    // An accuracy of 50 m would be refused outdoors, where the limit is 10 m; a fix with a known
    // floor is not held to that limit.
    const auto location = deliver(fixAt(300, 200, 50, 1));
    ASSERT_TRUE(location);
    EXPECT_EQ(location->mapKey()->identifier(), "m1");
    EXPECT_EQ(location->mapKey()->parent()->identifier(), "app-1");
    EXPECT_NEAR(location->point().x, 300, 1e-6);
    EXPECT_NEAR(location->point().y, 200, 1e-6);
    EXPECT_NEAR(location->accuracy(), mapUnitsFor(50), 1e-9);
    EXPECT_EQ(location->providerType(), OVLocationProviderTypeSystem);
    EXPECT_EQ(location->provider(), provider);
    EXPECT_EQ(provider->location(), location);
    EXPECT_TRUE(warnings().empty());
}

// Only the newest fix of a delivery counts.
TEST_F(SystemLocationProviderTest, UsesTheLastFixOfAnUpdate) {
    start();
    // Calls the manager's callback directly, because deliver() sends one fix at a time and this
    // needs two in one update.
    provider->locationManagerDidUpdateLocations(*provider->locationManager(),
                                                {fixAt(10, 10, 5, 0), fixAt(600, 700, 5, 0)});
    // One location for two fixes: the first is dropped, not delivered late.
    ASSERT_EQ(delegate->locations.size(), 1u);
    EXPECT_NEAR(delegate->locations[0]->point().x, 600, 1e-6);
    EXPECT_NEAR(delegate->locations[0]->point().y, 700, 1e-6);
}

// Min edges of the map are inside, max edges are not.
TEST_F(SystemLocationProviderTest, IndoorFixOutsideTheMapRectangleIsRefused) {
    start();
    struct Case {
        double x, y;
        bool onMap;
    };
    // On a side of 1024, coordinate 0 and 1023 are on the map while 1024 is already off it. The
    // last case goes past the minimum edge and sets the text checked after the loop.
    for (const Case& c : {Case{0, 0, true}, Case{kMapSide - 1, kMapSide - 1, true}, Case{kMapSide, 512, false},
                          Case{512, kMapSide, false}, Case{-1, 512, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(deliver(fixAt(c.x, c.y, 0, 0)) != nullptr, c.onMap);
        // The warning has to agree with the outcome in each case: absent for an accepted fix,
        // present for a refused one.
        EXPECT_EQ(provider->inWarningStateWithIdentifier("appleFloorOutOfBounds"), !c.onMap);
    }
    // x = -1 is longitude 14 - 1/1024 = 13.9990234375 and y = 512 is latitude 45.5.
    EXPECT_EQ(warning("appleFloorOutOfBounds"),
              "Indoor location does not fall within the map area.\nLocation: 45.5,13.9990234375 +-0m\n"
              "Translated: {-1, 512} on map m0");
}

TEST_F(SystemLocationProviderTest, IndoorFixOnAnUnknownFloorIsRefusedUntilAKnownOneComes) {
    start();
    // The venue has floors 0 and 1 only. The fix is refused although (100, 100) lies in an outdoor
    // area: an unknown floor does not fall back on the areas as a missing one does.
    const auto fix = fixAt(100, 100, 5, 7);
    EXPECT_EQ(deliver(fix), nullptr);
    EXPECT_EQ(warning("appleFloorNoMatch"),
              "Indoor location is on a level 7 which is not associated with a map. Not using location.\n"
              "System location: " +
                  fix->description());
    EXPECT_TRUE(deliver(fixAt(100, 100, 5, 0)));
    EXPECT_TRUE(warnings().empty());
}

TEST_F(SystemLocationProviderTest, FixWithoutFloorFallsBackOnTheOutdoorAreas) {
    start();
    // (100, 100) lies in "plaza" (0..500) but not in "park", which begins at 250, so the fix lands
    // on "o1".
    const auto location = deliver(fixAt(100, 100, 5));
    ASSERT_TRUE(location);
    EXPECT_EQ(location->mapKey()->identifier(), "o1");
    // This warning goes along with a delivered location; it does not mean that the fix was
    // refused.
    EXPECT_EQ(warnings(), std::vector<std::string>{"appleFloorMissing"});
    EXPECT_EQ(warning("appleFloorMissing"), "Location did not contain a floor; Attempting outdoor location.");

    EXPECT_TRUE(deliver(fixAt(100, 100, 5, 0)));
    EXPECT_TRUE(warnings().empty());
}

TEST_F(SystemLocationProviderTest, WithoutPlatformIndoorPositioningEveryFixIsOutdoor) {
    start(false);
    // The same point with floor 0 would land on "m0" if indoor positioning were on. Here the floor
    // is ignored, and no warning about floors appears either.
    const auto location = deliver(fixAt(100, 100, 5, 0));
    ASSERT_TRUE(location);
    EXPECT_EQ(location->mapKey()->identifier(), "o1");
    EXPECT_TRUE(warnings().empty());
}

// An area whose map the data lacks is passed over: the one around the
// origin would otherwise take every fix, on no map.
TEST_F(SystemLocationProviderTest, TheFirstOutdoorAreaContainingTheFixDecides) {
    start(false);
    struct Case {
        double x, y;
        const char* map;
    };
    // (100, 100) is in "plaza" alone and (800, 800) in "park" alone. (400, 400) is in both and
    // goes to "o2", because "park" comes first in the data.
    for (const Case& c : {Case{100, 100, "o1"}, Case{400, 400, "o2"}, Case{800, 800, "o2"}}) {
        SCOPED_TRACE(c.map);
        const auto location = deliver(fixAt(c.x, c.y, 5));
        ASSERT_TRUE(location);
        EXPECT_EQ(location->mapKey()->identifier(), c.map);
        EXPECT_EQ(location->mapKey()->parent()->identifier(), "app-1");
        EXPECT_NEAR(location->point().x, c.x, 1e-6);
        EXPECT_NEAR(location->point().y, c.y, 1e-6);
        EXPECT_NEAR(location->accuracy(), mapUnitsFor(5), 1e-9);
    }
}

TEST_F(SystemLocationProviderTest, AccurateFixFarFromEveryOutdoorAreaIsRefused) {
    start(false);
    // x = -14 * 1024 gives longitude 14 - 14 = 0 and y = 46 * 1024 gives latitude 46 - 46 = 0. The
    // accuracy of 2 m is well within the limit, so only the position can be the reason for the
    // refusal.
    EXPECT_EQ(deliver(fixAt(-14 * kUnitsPerDegree, 46 * kUnitsPerDegree, 2)), nullptr) << "latitude and longitude 0";
    EXPECT_EQ(warnings(), std::vector<std::string>{"systemLocationOutOfBounds"});
    EXPECT_EQ(warning("systemLocationOutOfBounds"),
              "Location does not fall on any known outdoor areas.\nLocation: 0,0 +- 2m");
    // Beyond the far edge of "park" at 1000, the nearest area.
    EXPECT_EQ(deliver(fixAt(2000, 2000, 2)), nullptr);

    EXPECT_TRUE(deliver(fixAt(100, 100, 2)));
    EXPECT_TRUE(warnings().empty());
}

TEST_F(SystemLocationProviderTest, OutdoorAccuracyUpToTheThresholdIsUsed) {
    start(false);
    EXPECT_TRUE(deliver(fixAt(100, 100, 10))) << "the default threshold, 10 m";
    // The smallest double above 10 is refused while 10 itself is accepted, so the limit is
    // inclusive.
    EXPECT_EQ(deliver(fixAt(100, 100, std::nextafter(10.0, 11.0))), nullptr);
    EXPECT_EQ(warnings(), std::vector<std::string>{"insufficientAccuracy"});
    // A second poor fix replaces the warning's text; 12.5 is used because it prints exactly.
    EXPECT_EQ(deliver(fixAt(100, 100, 12.5)), nullptr);
    EXPECT_EQ(warning("insufficientAccuracy"), "Outdoor location accuracy is 12.5 [need 10]; Not using location.");

    // Accuracy 0 counts as a perfect fix here, not as a missing value, and clears the warning.
    EXPECT_TRUE(deliver(fixAt(100, 100, 0)));
    EXPECT_TRUE(warnings().empty());
}

TEST_F(SystemLocationProviderTest, DeniedOrRestrictedAccessIsReportedOncePerChange) {
    start();
    device->setAuthorizationStatus(AuthorizationStatus::Denied);
    pump();
    ASSERT_TRUE(provider->locationError());
    EXPECT_EQ(provider->locationError()->code(), 3001);
    // Going from one refusal to another is a change too: the stored error is replaced and the
    // delegate hears of it again.
    device->setAuthorizationStatus(AuthorizationStatus::Restricted);
    pump();
    EXPECT_EQ(provider->locationError()->code(), 3002);
    ASSERT_EQ(delegate->errors.size(), 2u);
    EXPECT_EQ(delegate->errors[0]->code(), 3001);
    EXPECT_EQ(delegate->errors[1]->code(), 3002);

    device->setAuthorizationStatus(AuthorizationStatus::AuthorizedAlways);
    pump();
    // Regaining access clears the stored error without a call to the delegate, so the error count
    // stays at 2.
    EXPECT_EQ(provider->locationError(), nullptr);
    EXPECT_EQ(delegate->errors.size(), 2u);
}

TEST_F(SystemLocationProviderTest, AsksForAuthorizationWhenNoneWasDecided) {
    testsupport::TemporaryDirectory host;
    // The platform asks for when-in-use access only if the main bundle's Info.plist states a
    // reason, so the test supplies a bundle directory that has one.
    ASSERT_TRUE(foundation::PropertyList::writeToFile({{"NSLocationWhenInUseUsageDescription", "To find you"}},
                                                      host.file("Info.plist")));
    testsupport::ScopedValue mainBundle(foundation::Bundle::setMainBundlePath, host.path(), "");
    // The fixture's constructor already granted access on its own device, so this test puts a
    // fresh environment over it, in which the user has yet to answer.
    location::Environment::Scope undecided;
    undecided->setAuthorizationPromptAnswer(location::Environment::PromptAnswer::Allow);

    start();
    // start() has pumped once; this pump leaves room for the prompt's answer to come back as a
    // change of status.
    pump();
    EXPECT_EQ(undecided->authorizationStatus(), AuthorizationStatus::AuthorizedWhenInUse);
    EXPECT_EQ(provider->locationError(), nullptr);
    EXPECT_TRUE(delegate->errors.empty());
    // The inner environment goes away at the end of this test, before the fixture's destructor
    // runs, so the provider must stop using it here.
    provider->shutdown();
}

} // namespace
