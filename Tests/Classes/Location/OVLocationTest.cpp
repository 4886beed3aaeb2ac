/*
 * Tests a location as a value and the provider base class that sends it out. Locations are
 * created, converted from engine results or read from JSON, and each route has its own rules for
 * time to live, map key and missing values. A provider then stamps a location as its own, stores
 * it, tracks it as an analytics event and tells its delegate. Tests that compare times install a
 * manual clock, so that timestamps and expirations can be checked exactly.
 */
#include "Classes/Location/OVLocation.h"
#include "Classes/Analytics/Base/OVDAnalyticsHeatMapEvent.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Location/OVLocationProvider.h"
#include "EmbeddedLibs/DuzadoveZev/LKLocation.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Error.h"
#include "Tests/Classes/Location/EngineContextFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

using foundation::Date;
using foundation::ManualClock;

namespace {

// A whole number of seconds, so the quarter second that the JSON tests add is exact in binary and
// times can be compared with ==.
const Date Now(1'750'000'000.0);
const auto kApp = OVEditorKey::keyWithIdentifier(std::string("app"));

// The empty braces zero the fields not set here, so a result carries no stray values into the
// conversion.
LKLocation engineResult(int status, int map, double x, double y, double accuracy, double headingBias = 0) {
    LKLocation result{};
    result.status = status;
    result.map = map;
    result.point = {x, y};
    result.accuracy = accuracy;
    result.headingBias = headingBias;
    return result;
}

// A set ignores the order of the keys, and a key too many shows up as clearly as a missing one.
std::set<std::string> keysOf(const foundation::JSON& json) {
    std::set<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.insert(key);
    return keys;
}

// MARK: - OVLocation

TEST(Location, NewLocationIsStampedNowAndExpiresTenSecondsLater) {
    ManualClock::Scope time(1000.0, Now);
    OVLocation location;
    EXPECT_EQ(location.timestamp(), Now);
    EXPECT_EQ(location.expiration(), Date(Now.timeIntervalSince1970() + 10));
    EXPECT_EQ(location.mapKey(), nullptr);
    EXPECT_EQ(location.point(), graphics::Point{});
    EXPECT_EQ(location.providerType(), OVLocationProviderTypeNone);
    EXPECT_EQ(location.context(), nullptr);
}

TEST(Location, ExpiresOnItsExpirationAndACopyKeepsIt) {
    ManualClock::Scope time(1000.0, Now);
    const auto location = std::make_shared<OVLocation>();
    // The copy is made 4 s into the life of the original. A copy stamped anew would expire at 14
    // s; this one must keep the end at 10 s.
    time->advance(4);
    const auto copy = location->copy();
    EXPECT_EQ(copy->expiration(), location->expiration());
    EXPECT_EQ(copy->timestamp(), location->timestamp());
    // 4 + 5.999 is 9.999 s, just before the end. The next 0.001 s reaches the expiration itself,
    // which already counts as expired.
    time->advance(5.999);
    EXPECT_FALSE(location->isExpired());
    EXPECT_FALSE(copy->isExpired());
    time->advance(0.001);
    EXPECT_TRUE(location->isExpired());
    EXPECT_TRUE(copy->isExpired());
}

TEST(Location, ConvertsOnlyFixesIntoMapUnitsOfTheirMap) {
    ManualClock::Scope time(1000.0, Now);
    // Each entry gives the engine's map number, the map's identifier and its units per metre.
    locationtests::EngineContext context({{3, "m3", 20}, {5, "m5", 10}});
    // The engine result is in metres: point (1.5, 2.0) and accuracy 2.5. Map 3 has 20 units per
    // metre, giving 30, 40 and 50; map 5 has 10, giving 15, 20 and 25. The unknown map 9 still
    // yields a location, with the default of 16 units: 24, 32 and 40. Just status 0 is a fix; 1 to
    // 4 yield null even though map 3 exists.
    const struct {
        int status, map;
        const char* mapID; // nullptr: no location; "": no map key
        double x, y, accuracy;
    } cases[] = {
        {0, 3, "m3", 30, 40, 50}, {0, 5, "m5", 15, 20, 25}, {0, 9, "", 24, 32, 40}, // no such map: 16 units per metre
        {1, 3, nullptr, 0, 0, 0}, {2, 3, nullptr, 0, 0, 0}, {3, 3, nullptr, 0, 0, 0}, {4, 3, nullptr, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << " map " << c.map);
        const auto result = engineResult(c.status, c.map, 1.5, 2.0, 2.5, 0.25);
        const auto location = OVLocation::locationWithLKLocation(result, kApp, context.get(), false);
        if (!c.mapID) {
            EXPECT_EQ(location, nullptr);
            continue;
        }
        ASSERT_NE(location, nullptr);
        // Tests the first character: the null case has left the loop by now, so an empty text here
        // means a location without a map key.
        if (*c.mapID) {
            ASSERT_NE(location->mapKey(), nullptr);
            EXPECT_EQ(location->mapKey()->identifier(), c.mapID);
            EXPECT_TRUE(location->mapKey()->parent()->isEqualToKey(kApp));
        } else {
            EXPECT_EQ(location->mapKey(), nullptr);
        }
        EXPECT_EQ(location->point(), (graphics::Point{c.x, c.y}));
        EXPECT_DOUBLE_EQ(location->accuracy(), c.accuracy);
        // The heading bias is not a length, so it passes through without the map's scale.
        EXPECT_DOUBLE_EQ(location->headingBias(), 0.25);
        EXPECT_EQ(location->providerType(), OVLocationProviderTypeBeacon);
        EXPECT_EQ(location->timestamp(), Now);
        EXPECT_EQ(location->expiration(), Date(Now.timeIntervalSince1970() + 10));
        // The last argument of the conversion was false, so no engine context is attached.
        EXPECT_EQ(location->context(), nullptr);
    }
}

TEST(Location, DebugConversionOwnsADeepCopyOfTheContextThatCopiesDoNotTake) {
    locationtests::EngineContext context({{3, "m3", 20}});
    const auto location = OVLocation::locationWithLKLocation(engineResult(0, 3, 1, 1, 0), kApp, context.get(), true);
    ASSERT_NE(location->context(), nullptr);
    EXPECT_NE(location->context(), context.get());
    // A separate struct is not enough: the array of maps must be a copy too, or location and
    // engine would share storage that each of them frees. The checks below show that its content
    // came along.
    ASSERT_NE(location->context()->maps, context.get()->maps);
    EXPECT_EQ(utarray_len(location->context()->maps), 1u);
    EXPECT_STREQ(static_cast<LKMap*>(utarray_front(location->context()->maps))->key, "m3");

    location->setDebugValue("trace");
    // The location owns its context and frees it, so a copy with the same pointer would free it
    // twice. The copy goes without context and debug value but keeps the map key and the provider
    // type.
    const auto copy = location->copy();
    EXPECT_EQ(copy->context(), nullptr);
    EXPECT_EQ(copy->debugValue(), std::nullopt);
    EXPECT_TRUE(copy->mapKey()->isEqualToKey(location->mapKey()));
    EXPECT_EQ(copy->providerType(), OVLocationProviderTypeBeacon);
    location->setContext(nullptr); // frees the copy (checked by the leak sanitizer)
    EXPECT_EQ(location->context(), nullptr);
}

TEST(Location, JSONWritesSixKeysWithEmptyTextsForMissingValues) {
    ManualClock::Scope time(1000.0, Date(1'750'000'000.25));
    OVLocation empty;
    // A new location is stamped at once, so the timestamp has to be removed to see how a missing
    // one is written.
    empty.setTimestamp(std::nullopt);
    // Absent values become empty texts, not null or left-out keys, so the six keys are there even
    // for an empty location.
    EXPECT_EQ(
        empty.JSON(),
        (foundation::JSON{{"timestamp", ""}, {"map_id", ""}, {"app_id", ""}, {"x", 0.0}, {"y", 0.0}, {"debug", ""}}));

    OVLocation full;
    full.setMapKey(OVEditorKey::keyForMap(std::string("m3"), std::string("app")));
    full.setPoint({12.5, -3.25});
    full.setDebugValue("fix #4");
    const auto json = full.JSON();
    EXPECT_EQ(keysOf(json), (std::set<std::string>{"timestamp", "map_id", "app_id", "x", "y", "debug"}));
    // The fraction has four digits, so .25 is written as 2500, and no time zone follows.
    EXPECT_EQ(json["timestamp"], "2025-06-15T15:06:40.2500");
    EXPECT_EQ(json["map_id"], "m3");
    EXPECT_EQ(json["app_id"], "app");
    EXPECT_EQ(json["x"], 12.5);
    EXPECT_EQ(json["y"], -3.25);
    EXPECT_EQ(json["debug"], "fix #4");
}

TEST(Location, JSONRoundTripsAndReadsCoordinatesInSinglePrecision) {
    ManualClock::Scope time(1000.0, Now);
    const foundation::JSON json = {{"timestamp", "2025-06-15T15:06:40.2500"},
                                   {"map_id", "m3"},
                                   {"app_id", "app"},
                                   {"x", 0.1},
                                   {"y", 40.25},
                                   {"debug", "fix #4"}};
    const auto location = OVLocation::locationWithJSON(json);
    // 0.1 has no exact binary form, and reading it as a float gives about 0.1000000015, which
    // differs from the double 0.1. 40.25 is exact in both precisions and comes through unchanged.
    EXPECT_EQ(location->point().x, static_cast<double>(0.1f));
    EXPECT_NE(location->point().x, 0.1);
    EXPECT_EQ(location->point().y, 40.25);
    EXPECT_EQ(location->timestamp(), Date(1'750'000'000.25));
    EXPECT_TRUE(location->mapKey()->isEqualToKey(OVEditorKey::keyForMap(std::string("m3"), std::string("app"))));
    EXPECT_EQ(location->debugValue(), "fix #4");
    // A parsed location is a fresh value: no provider, and ten seconds to live from parsing.
    EXPECT_EQ(location->providerType(), OVLocationProviderTypeNone);
    EXPECT_EQ(location->accuracy(), 0);
    EXPECT_EQ(location->expiration(), Date(Now.timeIntervalSince1970() + 10));

    auto written = location->JSON();
    EXPECT_EQ(written["x"], static_cast<double>(0.1f));
    // The rounded x is the one expected difference. With it put back, the rest of the written
    // object must equal the input.
    written["x"] = 0.1;
    EXPECT_EQ(written, json);
}

TEST(Location, JSONReaderToleratesMissingAndMistypedValues) {
    // Each input must give the same result: no timestamp, no map key and the point (0, 0). Numbers
    // given as text are not parsed, and a coordinate too large for a float, such as 1e300 or
    // -1e39, becomes 0 and not infinity.
    const struct {
        const char* name;
        foundation::JSON json;
    } cases[] = {
        {"empty", foundation::JSON::object()},
        {"not an object", foundation::JSON::array()},
        {"mistyped", {{"timestamp", 5}, {"map_id", 7}, {"x", "1"}, {"y", nullptr}}},
        {"empty texts", {{"timestamp", ""}, {"map_id", ""}, {"app_id", ""}}},
        {"unreadable timestamp", {{"timestamp", "yesterday"}}},
        {"beyond single precision", {{"x", 1e300}, {"y", -1e39}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto location = OVLocation::locationWithJSON(c.json);
        ASSERT_NE(location, nullptr);
        // An unreadable time stays absent. It is not replaced by the current time that a newly
        // created location gets.
        EXPECT_EQ(location->timestamp(), std::nullopt);
        EXPECT_EQ(location->mapKey(), nullptr);
        EXPECT_EQ(location->point(), graphics::Point{});
    }
    // A map without an application still yields a key, just without a parent.
    const auto noApp = OVLocation::locationWithJSON({{"map_id", "m3"}});
    ASSERT_NE(noApp->mapKey(), nullptr);
    EXPECT_EQ(noApp->mapKey()->parent(), nullptr);
}

TEST(Location, DescriptionNamesMapPointAndAccuracy) {
    OVLocation location;
    location.setMapKey(OVEditorKey::keyForMap(std::string("m3"), std::string("app")));
    location.setPoint({30, 40.5});
    location.setAccuracy(50);
    // Numbers are written without trailing zeros: 30 and 50, but 40.5.
    EXPECT_EQ(location.description(), "<OVLocation: map=<OVEditorKey app/m3>, point={30, 40.5}, accuracy=50>");
}

// MARK: - OVLocationProvider

class TestProvider : public OVLocationProvider {
public:
    using OVLocationProvider::OVLocationProvider;
    // Differs from the None of the base class, so a location stamped with this type shows that the
    // provider's override was asked.
    OVLocationProviderType type() const override { return OVLocationProviderTypeSimulated; }
    using OVLocationProvider::updateWithError;
    using OVLocationProvider::updateWithLocation;
};

// Keeps what the provider reports, in order. The provider is stored as a raw pointer, used just to
// compare identity.
struct Recorder : OVLocationProviderDelegate {
    std::vector<std::pair<OVLocationProvider*, OVLocationPtr>> locations;
    std::vector<foundation::ErrorPtr> errors;
    void locationProvider(OVLocationProvider& provider, const OVLocationPtr& location) override {
        locations.emplace_back(&provider, location);
    }
    void locationProvider(OVLocationProvider&, const foundation::ErrorPtr& error) override { errors.push_back(error); }
};

// Collects the tracked events and ignores global values and domain.
struct AnalyticsSink : OVDAnalyticsService {
    std::vector<OVDAnalyticsEventPtr> events;
    std::string identifier() const override { return "location-test-sink"; }
    void setGlobal(OVDAnalyticsGlobal, const std::optional<std::string>&) override {}
    void track(const OVDAnalyticsEventPtr& event) override { events.push_back(event); }
    void setDomain(OVDAnalyticsDomain) override {}
};

class LocationProviderTest : public ::testing::Test {
protected:
    // Members are initialized before this body runs, so the manager scope is already installed and
    // the sink exists when it is added.
    LocationProviderTest() { OVDAnalyticsManager::sharedManager()->add(sink); }

    OVDAnalyticsManager::Scope analytics; // installed for the test, with the sink
    std::shared_ptr<AnalyticsSink> sink = std::make_shared<AnalyticsSink>();
    std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
    // Declared after delegate because its initializer uses it; members are initialized in the
    // order of their declaration.
    std::shared_ptr<TestProvider> provider = std::make_shared<TestProvider>(nullptr, delegate);
};

TEST_F(LocationProviderTest, BaseAnswersNoTypeAndNoError) {
    const auto base = std::make_shared<OVLocationProvider>(nullptr, delegate);
    EXPECT_EQ(base->type(), OVLocationProviderTypeNone);
    EXPECT_EQ(base->locationError(), nullptr);
    // Callable on the base class without any preparation, and it leaves no warning behind.
    base->shutdown();
    EXPECT_EQ(base->warningStateDescription(), "No warnings.\n");
    EXPECT_TRUE(base->currentWarningStates().empty());
    EXPECT_TRUE(base->warningStateInsertionOrder().empty());
}

TEST_F(LocationProviderTest, UpdateStampsStoresTracksAndTellsTheDelegate) {
    const auto location = std::make_shared<OVLocation>();
    // One call does four things, checked in turn: it stamps the location with the provider and its
    // type, stores it, tells the delegate, and tracks one heat map event that holds the same
    // location object.
    provider->updateWithLocation(location);
    EXPECT_EQ(location->provider(), provider);
    EXPECT_EQ(location->providerType(), OVLocationProviderTypeSimulated);
    EXPECT_EQ(provider->location(), location);
    EXPECT_EQ(location->copy()->provider(), provider); // still weak in the copy
    ASSERT_EQ(delegate->locations.size(), 1u);
    EXPECT_EQ(delegate->locations[0].first, provider.get());
    EXPECT_EQ(delegate->locations[0].second, location);
    ASSERT_EQ(sink->events.size(), 1u);
    const auto event = std::dynamic_pointer_cast<OVDAnalyticsHeatMapEvent>(sink->events[0]);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->collection(), OVDAnalyticsCollectionHeatMap);
    EXPECT_EQ(event->type(), 0);
    EXPECT_EQ(event->location(), location);

    // A null location is ignored altogether: nothing is reported or tracked, and the stored
    // location is not erased.
    provider->updateWithLocation(nullptr);
    EXPECT_EQ(delegate->locations.size(), 1u);
    EXPECT_EQ(sink->events.size(), 1u);
    EXPECT_EQ(provider->location(), location);

    const auto error = foundation::Error::make("OrvaneErrorDomain", 1);
    provider->updateWithError(error);
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0], error);
}

TEST_F(LocationProviderTest, AGoneDelegateHearsNothing) {
    // The provider refers to its delegate weakly, so this was the last strong reference and the
    // recorder is destroyed.
    delegate.reset();
    const auto location = std::make_shared<OVLocation>();
    provider->updateWithLocation(location);
    provider->updateWithError(nullptr);
    EXPECT_EQ(provider->location(), location);
    // Storing and tracking do not depend on a delegate; only the notification is dropped.
    EXPECT_EQ(sink->events.size(), 1u);
}

TEST_F(LocationProviderTest, RepeatedWarningReplacesItsMessageAndLogsOnce) {
    testsupport::LogCapture log;
    provider->setWarningStateWithIdentifier("lowsignal", "Low beacon signal.");
    // The text is a format with arguments, so 2 replaces %d. As the state is already set, the new
    // text replaces the old one in place, without a second entry or log line.
    provider->setWarningStateWithIdentifier("lowsignal", "Low beacon signal (%d beacons).", 2);
    EXPECT_TRUE(provider->inWarningStateWithIdentifier("lowsignal"));
    EXPECT_EQ(provider->warningStateInsertionOrder(), std::vector<std::string>{"lowsignal"});
    EXPECT_EQ(provider->warningStateDescription(), "Low beacon signal (2 beacons).\n");
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    // The log keeps the text from when the state was entered, while the description shows the
    // latest one.
    EXPECT_EQ(messages[0]->message(), "TestProvider: Low beacon signal.");
    EXPECT_EQ(messages[0]->level(), OVLogLevelInfo);
    EXPECT_EQ(messages[0]->domain(), std::string(OVDefaultLoggerDomain));

    provider->clearWarningStateWithIdentifier("lowsignal");
    // Clearing a state that was not set does nothing, so callers need not check first.
    provider->clearWarningStateWithIdentifier("never-set");
    EXPECT_FALSE(provider->inWarningStateWithIdentifier("lowsignal"));
    EXPECT_TRUE(provider->warningStateInsertionOrder().empty());
    EXPECT_EQ(provider->warningStateDescription(), "No warnings.\n");
}

TEST_F(LocationProviderTest, WarningsKeepTheOrderTheyWereFirstSetIn) {
    provider->setWarningStateWithIdentifier("A", "a1");
    provider->setWarningStateWithIdentifier("B", "b1");
    // Setting A again while it is set changes its text but not its place, so the description reads
    // a2, b1. Clearing gives the place up: set once more, A goes behind B and the description
    // reads b1, a3.
    provider->setWarningStateWithIdentifier("A", "a2");
    EXPECT_EQ(provider->warningStateDescription(), "a2\nb1\n");
    provider->clearWarningStateWithIdentifier("A");
    provider->setWarningStateWithIdentifier("A", "a3");
    EXPECT_EQ(provider->warningStateInsertionOrder(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(provider->warningStateDescription(), "b1\na3\n");
    // The states and their order are kept apart, so both are checked: after clearing and setting A
    // again, neither may hold it twice.
    EXPECT_EQ(provider->currentWarningStates().size(), 2u);
}

} // namespace
