/*
 * Exercises the location manager from outside: client data decides which providers it runs, their
 * fixes compete inside it, and the winner goes to the delegate and to a cache of last locations
 * kept by application key. Tests of provider selection start updates and wait for client data,
 * while tests of competing fixes and of errors install fake providers directly. Client data, last
 * locations and the simulation setting outlive a single manager, so loops over cases scope or
 * reset what would leak into the next case. The recording delegate also accumulates, and is
 * cleared where a test counts from zero.
 */
#include "Classes/Location/OVLocationManager.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Location/OVBeaconLocationProvider.h"
#include "Classes/Location/OVSimulatedLocationProvider.h"
#include "Classes/Location/OVSystemLocationProvider.h"
#include "Platform/Foundation/Exception.h"
#include "Tests/Classes/Location/LocationManagerFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

using foundation::JSON;
using foundation::RunLoop;
using locationtests::LocationManagerFixture;

namespace {

const char* const kClientDataPath = "/api/maps/client_location_data";

// A provider whose fixes, errors and standing error the test decides.
class FakeProvider : public OVLocationProvider {
public:
    // The delegate is taken weakly, so a fake does not keep its manager alive. A standing error is
    // fixed at construction and is not announced to the delegate.
    explicit FakeProvider(std::weak_ptr<OVLocationProviderDelegate> delegate, foundation::ErrorPtr standing = nullptr)
        : OVLocationProvider(nullptr, std::move(delegate)), standing_(std::move(standing)) {}

    // Uses the base class's own update path, so the manager is notified as the provider's
    // delegate. Calling setLocation() instead stores a fix without any notification.
    void deliver(const OVLocationPtr& location) { updateWithLocation(location); }
    void fail(const foundation::ErrorPtr& error) { updateWithError(error); }
    // Answers when the manager asks for the current state, whereas fail() pushes an error. The two
    // are independent: fail() leaves this value as it was.
    foundation::ErrorPtr locationError() const override { return standing_; }
    // Just counts, so a test can tell "not shut down" from "shut down once" or more often.
    void shutdown() override { ++shutdowns; }

    int shutdowns = 0;

private:
    foundation::ErrorPtr standing_;
};

// Each provider class shows its shutdown differently, so the check goes by dynamic type. A null
// pointer or a class not listed here gives false, which makes the EXPECT_TRUE of a caller fail
// instead of passing unchecked.
bool isShutDown(const OVLocationProviderPtr& provider) {
    if (auto beacon = std::dynamic_pointer_cast<OVBeaconLocationProvider>(provider)) return beacon->hasShutdown();
    if (auto system = std::dynamic_pointer_cast<OVSystemLocationProvider>(provider)) return !system->locationManager();
    if (auto simulated = std::dynamic_pointer_cast<OVSimulatedLocationProvider>(provider))
        return simulated->isShutdown();
    return false;
}

// Keeps the list order, so comparing the result also checks which provider comes first.
std::vector<OVLocationProviderType> typesOf(const std::vector<OVLocationProviderPtr>& providers) {
    std::vector<OVLocationProviderType> types;
    for (const auto& provider : providers) types.push_back(provider->type());
    return types;
}

// A missing key reads as 0 and a null error is false, so only an error that carries the value 1
// passes.
bool isForDebugging(const foundation::ErrorPtr& error) {
    return error && error->userInfo().value(OVErrorForDebuggingKey, 0) == 1;
}

class LocationManagerTest : public LocationManagerFixture {
protected:
    OVLocationManagerPtr makeManager() {
        auto manager = OVLocationManager::create(appKey);
        manager->setDelegate(delegate);
        return manager;
    }
    // Turns the main run loop until the client data is there; with updates on, the providers have
    // been chosen by then. The helper returns void because ASSERT_ macros require it.
    void waitForClientData(const OVLocationManagerPtr& manager) {
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return manager->clientLocationData() != nullptr; }));
    }
    // Names the manager as delegate but does not add the provider to its active list; the test
    // does that with setActiveLocationProviders().
    std::shared_ptr<FakeProvider> makeProvider(const OVLocationManagerPtr& manager,
                                               foundation::ErrorPtr standing = nullptr) {
        return std::make_shared<FakeProvider>(manager, std::move(standing));
    }
};

TEST_F(LocationManagerTest, ChoosesProvidersFromTheConfigurationAndTheClientData) {
    struct Case {
        const char* name;
        bool simulated, beacons, outdoorAreas, appleLocation;
        std::vector<OVLocationProviderType> providers;
        std::vector<std::string> logs;
    };
    // Read downwards, the table gives the precedence. Beacons and outdoor areas combine, with the
    // beacon provider first. Indoor positioning of the platform displaces both: with beacons,
    // areas and appleLocation all true there is one system provider, not two, and one log line.
    // Simulation displaces everything else.
    const Case cases[] = {
        {"nothing usable", false, false, false, false, {}, {}},
        {"beacons",
         false,
         true,
         false,
         false,
         {OVLocationProviderTypeBeacon},
         {"We have beacons and this device supports beacons; using OVBeaconLocationProvider"}},
        {"outdoor areas",
         false,
         false,
         true,
         false,
         {OVLocationProviderTypeSystem},
         {"We have outdoor areas; using OVSystemLocationProvider"}},
        {"beacons, then outdoor areas",
         false,
         true,
         true,
         false,
         {OVLocationProviderTypeBeacon, OVLocationProviderTypeSystem},
         {"We have beacons and this device supports beacons; using OVBeaconLocationProvider",
          "We have outdoor areas; using OVSystemLocationProvider"}},
        {"the platform's indoor positioning alone",
         false,
         true,
         true,
         true,
         {OVLocationProviderTypeSystem},
         {"We have Apple Indoor Location available; using OVSystemLocationProvider"}},
        {"simulated locations alone",
         true,
         true,
         true,
         true,
         {OVLocationProviderTypeSimulated},
         {"On simulator; using OVSimulatedLocationProvider"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        // A cache of its own for each case. Otherwise client data cached by the case before could
        // be used in place of the document served here.
        OVLocationDataManager::ClientLocationDataCache::Scope clientDataCache;
        // Must be set before the start, because the choice of providers depends on it.
        Orvane::sharedConfig()->setUseSimulatedLocation(c.simulated);
        serveClientData(document(c.beacons, c.outdoorAreas, c.appleLocation));
        delegate->errors.clear();

        auto manager = makeManager();
        manager->startUpdatingLocation();
        waitForClientData(manager);
        // Kept in a local list because stopping empties the manager's own. The shared pointers
        // also keep the providers alive, so that they can still be asked below whether they were
        // shut down.
        const auto providers = manager->activeLocationProviders();
        EXPECT_EQ(typesOf(providers), c.providers);

        std::vector<std::string> texts;
        // Picks out the lines about the choice of providers, by domain and opening words; other
        // messages logged during the start do not matter here.
        for (const auto& message : log.messages())
            if (message->domain() == std::string(OVDefaultLoggerDomain) &&
                (message->message().starts_with("We have") || message->message().starts_with("On simulator")))
                texts.push_back(message->message());
        EXPECT_EQ(texts, c.logs);

        // Having no usable provider is an error in two ways: 3003 is sent to the delegate once,
        // marked as meant for debugging, and locationError() keeps answering it when asked.
        if (c.providers.empty()) {
            ASSERT_EQ(delegate->errors.size(), 1u);
            EXPECT_EQ(delegate->errors[0]->code(), 3003);
            EXPECT_TRUE(isForDebugging(delegate->errors[0]));
            ASSERT_TRUE(manager->locationError());
            EXPECT_EQ(manager->locationError()->code(), 3003);
        } else {
            EXPECT_TRUE(delegate->errors.empty());
            EXPECT_EQ(manager->locationError(), nullptr);
        }

        manager->stopUpdatingLocation();
        EXPECT_TRUE(manager->activeLocationProviders().empty());
        for (const auto& provider : providers) EXPECT_TRUE(isShutDown(provider)) << provider->type();
        // Looks at the device as well as the providers: a location updater or a ranged beacon
        // region left behind would go on working after the stop.
        EXPECT_EQ(device->locationUpdaterCount(), 0u);
        EXPECT_TRUE(device->rangedRegionIdentifiers().empty());
    }
    // The configuration is shared, and the last case left simulation on. Without this line later
    // tests in the same process would get simulated providers.
    Orvane::sharedConfig()->setUseSimulatedLocation(false);
}

TEST_F(LocationManagerTest, StartingAndStoppingTwiceActsOnce) {
    serveClientData(document(false, true));
    auto manager = makeManager();
    // Stopping before the first start must be harmless and leave the manager idle.
    manager->stopUpdatingLocation();
    EXPECT_FALSE(manager->updatingLocation());
    manager->startUpdatingLocation();
    manager->startUpdatingLocation();
    waitForClientData(manager);
    // One request, one provider and one updater after two starts: the second start neither fetched
    // again nor built another provider, which would have left two listening to the device.
    EXPECT_EQ(requestsFor(kClientDataPath), 1u);
    EXPECT_EQ(manager->activeLocationProviders().size(), 1u);
    EXPECT_EQ(device->locationUpdaterCount(), 1u);

    manager->stopUpdatingLocation();
    manager->stopUpdatingLocation();
    // Stopping also ends the work of the data manager, so no fetch is left under way.
    EXPECT_FALSE(manager->locationDataManager()->fetching());
    EXPECT_EQ(device->locationUpdaterCount(), 0u);
}

// Client data served from the cache reaches the manager on a later turn of
// the main queue, after the owner may have stopped (and started) again.
TEST_F(LocationManagerTest, DataArrivingLateStartsProvidersOnlyWhileUpdatingAndOnlyOnce) {
    struct Case {
        const char* name;
        bool restart;
        std::size_t providers;
    };
    // The second number is the expected count of both active providers and device updaters.
    // Comparing the two catches a provider that runs although the manager no longer lists it.
    const Case cases[] = {
        {"stopped before the data arrived", false, 0},
        {"restarted before the data arrived", true, 1},
    };
    cacheClientData(document(false, true));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->errors.clear();
        auto manager = makeManager();
        manager->startUpdatingLocation();
        manager->stopUpdatingLocation();
        // No queue turn happens between these calls, so the data arrives in pump() in both cases.
        // After the restart two starts precede the arrival, yet they must produce one provider,
        // not two.
        if (c.restart) manager->startUpdatingLocation();
        pump();
        // The data is stored even if updates are off by then; being stopped prevents the
        // providers, not the storing.
        ASSERT_TRUE(manager->clientLocationData());
        EXPECT_EQ(manager->activeLocationProviders().size(), c.providers);
        EXPECT_EQ(device->locationUpdaterCount(), c.providers) << "no provider left running beside them";
        // In the stopped case the empty provider list is intended, so it must not be reported as
        // 3003.
        EXPECT_TRUE(delegate->errors.empty());
        manager->stopUpdatingLocation();
    }
}

TEST_F(LocationManagerTest, ReplacedProvidersAreShutDown) {
    auto manager = makeManager();
    auto first = makeProvider(manager);
    auto second = makeProvider(manager);
    manager->setActiveLocationProviders({first, second});
    // The setter has to compare the old list with the new one. Here first is missing from the new
    // list and is shut down once, while second is in both; shutting down the whole old list would
    // stop a provider still in use.
    manager->setActiveLocationProviders({second});
    EXPECT_EQ(first->shutdowns, 1);
    EXPECT_EQ(second->shutdowns, 0) << "a provider kept in the list runs on";
}

TEST_F(LocationManagerTest, TheCurrentProviderSticksForFiveSeconds) {
    auto manager = makeManager();
    auto beacon = makeProvider(manager);
    auto system = makeProvider(manager);
    manager->setActiveLocationProviders({beacon, system});

    struct Step {
        const char* name;
        double advance;
        std::shared_ptr<FakeProvider> provider;
        bool accepted;
    };
    // Traced with the clock at 0: system is taken at 0 s, beacon dropped at 1 s, system taken at 2
    // s. At 7 s that fix is exactly 5 s old and still blocks beacon; at 7.01 s it no longer does.
    // Beacon then blocks system at 8.01 s. Dropped fixes do not prolong the hold, which counts
    // from the last accepted one. Both fakes have the same class, so what sticks is the provider
    // object, not its type.
    const Step steps[] = {
        {"without a location the first fix is taken", 0, system, true},
        {"another provider within 5 s is dropped", 1, beacon, false},
        {"the current provider's new fix is taken at once", 1, system, true},
        {"exactly 5 s after it the current provider still sticks", 5, beacon, false},
        {"past 5 s the freshest fix wins", 0.01, beacon, true},
        {"and now the other provider sticks", 1, system, false},
    };
    std::size_t delivered = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The advance is relative to the step before, and comes first so that the fix is made at
        // the new time.
        advance(step.advance);
        const auto fix = makeLocation();
        step.provider->deliver(fix);
        if (step.accepted) {
            ++delivered;
            EXPECT_EQ(manager->location(), fix);
            // An accepted fix also replaces the application's entry in the shared cache, from
            // which a later manager can begin.
            EXPECT_EQ(OVLocationManager::cachedLastLocations()[appKey], fix);
        } else {
            EXPECT_NE(manager->location(), fix);
        }
        // An ASSERT, because back() on an empty vector is undefined. The first step is accepted,
        // so at least one location is expected from then on.
        ASSERT_EQ(delegate->locations.size(), delivered);
        EXPECT_EQ(delegate->locations.back(), manager->location());
    }
}

TEST_F(LocationManagerTest, AfterFiveSecondsTheFreshestFixWinsAndTiesGoToTheEarlierProvider) {
    struct Case {
        const char* name;
        double firstAge, secondAge; // seconds; < 0: no location
        int winner;                 // 1 or 2
    };
    const Case cases[] = {
        {"equal ages: the earlier provider", 2, 2, 1},
        {"the later provider's fix is fresher", 3, 1, 2},
        {"the earlier provider's fix is fresher", 1, 3, 1},
        {"only the later provider has a fix", -1, 4, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = makeManager();
        auto first = makeProvider(manager);
        auto second = makeProvider(manager);
        manager->setActiveLocationProviders({first, second});
        // Read once for both fixes, so that equal ages give identical timestamps and the tie is a
        // true one.
        const auto now = foundation::Date::now();
        auto fixAged = [&](const std::shared_ptr<FakeProvider>& provider, double age) {
            // A typed null keeps the lambda to one return type, and later selects the overload of
            // locationProvider() that takes a location, not the one that takes an error.
            if (age < 0) return OVLocationPtr();
            auto fix = makeLocation();
            fix->setTimestamp(now.dateByAddingTimeInterval(-age));
            // Stores the fix without telling the manager. Both providers thus have their locations
            // in place before the first report makes the manager choose.
            provider->setLocation(fix);
            return fix;
        };
        const auto firstFix = fixAged(first, c.firstAge);
        const auto secondFix = fixAged(second, c.secondAge);
        EXPECT_EQ(manager->bestProviderLocation(), c.winner == 1 ? firstFix : secondFix);
        // The second provider reports, but the manager picks among the locations of all active
        // providers. With ages 2 and 2 it takes the first provider's fix, although that one has
        // not reported; with ages 3 and 1 it takes the reported one.
        manager->locationProvider(*second, secondFix);
        EXPECT_EQ(manager->location(), c.winner == 1 ? firstFix : secondFix);
        delegate->locations.clear();
        // The best location is still the object already stored, so the delegate stays silent. In
        // the last case the first provider reports null, which must not disturb the stored
        // location either.
        manager->locationProvider(*first, firstFix);
        EXPECT_TRUE(delegate->locations.empty()) << "the same location object is not reported again";
    }
}

TEST_F(LocationManagerTest, ANewManagerStartsWithTheApplicationsCachedLocation) {
    // Without beacons or areas the new manager gets no provider, so a location it reports can only
    // come from the cache.
    cacheClientData(document(false, false));
    const auto cached = makeLocation();
    {
        // The provider that made it is gone.
        auto previous = makeManager();
        auto provider = makeProvider(previous);
        previous->setActiveLocationProviders({provider});
        // Acceptance by the first manager is what puts the fix into the cache under appKey.
        provider->deliver(cached);
        previous->setActiveLocationProviders({});
    }
    delegate->locations.clear();
    advance(1);

    auto manager = makeManager();
    manager->startUpdatingLocation();
    // Cleared after the start, so the events checked below came from later turns of the run loop,
    // not from within startUpdatingLocation(). The errors are not cleared: exactly one in total is
    // expected.
    delegate->events.clear();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !delegate->locations.empty(); }));
    EXPECT_EQ(manager->location(), cached);
    EXPECT_EQ(delegate->locations, std::vector<OVLocationPtr>{cached});
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0]->code(), 3003);
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"error", "location"}))
        << "no providers: 3003 first, the cached location on the next turn";

    // While the cached location is at most 5 s old, its vanished provider
    // still holds the place.
    auto provider = makeProvider(manager);
    manager->setActiveLocationProviders({provider});
    // The clock moved 1 s before the start, so 4 s more make the cached fix exactly 5 s old and
    // the new provider is still refused. The next 0.01 s brings it to 5.01 s, and the fix made
    // then is accepted.
    advance(4);
    provider->deliver(makeLocation());
    EXPECT_EQ(manager->location(), cached);
    advance(0.01);
    const auto fix = makeLocation();
    provider->deliver(fix);
    EXPECT_EQ(manager->location(), fix);
    manager->stopUpdatingLocation();
}

TEST_F(LocationManagerTest, ErrorsAndWarningStatesOfTheProviders) {
    auto manager = makeManager();
    ASSERT_TRUE(manager->locationError());
    EXPECT_EQ(manager->locationError()->code(), 3003) << "no active providers";

    const auto standing = foundation::Error::withDescription(OrvaneErrorDomain, 3001, "denied");
    // The three providers answer none, 3001 and 3002. The manager passes over the first and
    // returns the very error object of the second, without looking for a more serious one further
    // on.
    auto first = makeProvider(manager);
    auto second = makeProvider(manager, standing);
    auto third = makeProvider(manager, foundation::Error::make(OrvaneErrorDomain, 3002));
    manager->setActiveLocationProviders({first, second, third});
    EXPECT_EQ(manager->locationError(), standing) << "the first standing error in order";

    testsupport::LogCapture log;
    const auto failure = foundation::Error::withDescription(OrvaneErrorDomain, 3002, "restricted");
    second->fail(failure);
    // Vectors of shared pointers compare by address, so this demands the same error object, not an
    // equal one.
    EXPECT_EQ(delegate->errors, std::vector<foundation::ErrorPtr>{failure}) << "passed on unchanged";
    // The line joins the provider's class name and the error's description. Unlike the messages
    // about the choice of providers it has no domain. The whole log is searched because other
    // messages may be in it.
    bool logged = false;
    for (const auto& message : log.messages())
        logged = logged || (message->message() == "FakeProvider error: restricted" && !message->domain());
    EXPECT_TRUE(logged);

    first->setWarningStateMessage("lowsignal", "Low beacon signal.");
    // Leaves out third, so the text has two sections in list order. The heading is the class name,
    // hence two equal headings, and a provider without warnings still gets its section.
    manager->setActiveLocationProviders({first, second});
    EXPECT_EQ(manager->providerWarningStateDescription(), "--------------------\nLocation Manager Warning States:\n"
                                                          "\nFakeProvider:\nLow beacon signal.\n"
                                                          "\nFakeProvider:\nNo warnings.\n"
                                                          "--------------------");
}

TEST_F(LocationManagerTest, ResetFetchesTheClientDataAgainAndRestartsWhatRan) {
    struct Case {
        const char* name;
        bool updating;
    };
    const Case cases[] = {{"while updating", true}, {"while idle", false}};
    serveClientData(document(false, true));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OVLocationDataManager::ClientLocationDataCache::Scope clientDataCache;
        auto manager = makeManager();
        manager->startUpdatingLocation();
        manager->startUpdatingHeading();
        waitForClientData(manager);
        // The idle case also ran first, so it has loaded client data and a used data manager for
        // the reset to discard.
        if (!c.updating) {
            manager->stopUpdatingLocation();
            manager->stopUpdatingHeading();
        }
        // Requests add up over both cases, so later checks compare with this count instead of a
        // fixed number.
        const auto requests = requestsFor(kClientDataPath);
        // Holding the old objects keeps their addresses from being reused; otherwise a new object
        // could compare equal to the one it replaced. They are also still needed to check that
        // they were shut down.
        const auto oldDataManager = manager->locationDataManager();
        const auto oldProviders = manager->activeLocationProviders();
        const auto oldCompass = manager->compassProvider();
        const auto location = makeLocation();
        // Placed in the cache by hand, so that the last check can show that a reset spares this
        // cache while it empties the one for client data.
        OVLocationManager::cachedLastLocations()[appKey] = location;

        manager->reset();
        EXPECT_NE(manager->locationDataManager(), oldDataManager);
        EXPECT_EQ(oldDataManager->delegate(), nullptr);
        EXPECT_FALSE(oldDataManager->fetching());
        // Emptying this cache is what forces a new request. If the data stayed, the restart could
        // be served from it and the server would not be asked again.
        EXPECT_TRUE(OVLocationDataManager::cachedClientLocationData().empty());
        // Still null while updating, too: the restarted fetch delivers on a later turn of the run
        // loop.
        EXPECT_EQ(manager->clientLocationData(), nullptr);
        for (const auto& provider : oldProviders) EXPECT_TRUE(isShutDown(provider));
        // Both kinds of update resume just if they were on before the reset; a reset does not
        // start an idle manager.
        EXPECT_EQ(manager->updatingLocation(), c.updating);
        EXPECT_EQ(manager->updatingHeading(), c.updating);
        EXPECT_EQ(manager->compassProvider() != nullptr, c.updating);
        if (c.updating) {
            EXPECT_NE(manager->compassProvider(), oldCompass);
            waitForClientData(manager);
            EXPECT_EQ(requestsFor(kClientDataPath), requests + 1) << "fetched from the server again";
            EXPECT_EQ(manager->activeLocationProviders().size(), 1u);
            EXPECT_EQ(device->locationUpdaterCount(), 1u);
        } else {
            // Gives a fetch started by mistake the chance to show up before the request count is
            // compared.
            pump();
            EXPECT_EQ(requestsFor(kClientDataPath), requests);
            EXPECT_FALSE(manager->locationDataManager()->fetching());
        }
        EXPECT_EQ(OVLocationManager::cachedLastLocations()[appKey], location) << "cached locations stay";
        manager->stopUpdatingLocation();
        manager->stopUpdatingHeading();
    }
}

TEST_F(LocationManagerTest, RelaysHeadingsWhileHeadingUpdatesAreOn) {
    auto manager = makeManager();
    EXPECT_EQ(manager->heading(), nullptr);
    manager->startUpdatingHeading();
    // The repeated start must keep the compass it has: a second one would raise the device's count
    // to 2.
    manager->startUpdatingHeading();
    ASSERT_TRUE(manager->compassProvider());
    EXPECT_EQ(device->headingUpdaterCount(), 1u);

    const auto heading = std::make_shared<location::Heading>(10, 12, 5, foundation::Date::now());
    device->deliverHeading(heading);
    pump();
    EXPECT_EQ(delegate->headings, std::vector<location::HeadingPtr>{heading});
    EXPECT_EQ(manager->heading(), heading);

    manager->stopUpdatingHeading();
    EXPECT_EQ(manager->compassProvider(), nullptr);
    // Stopping forgets the last heading, so an outdated one is not answered while updates are off.
    EXPECT_EQ(manager->heading(), nullptr);
    EXPECT_EQ(device->headingUpdaterCount(), 0u);
    device->deliverHeading(heading);
    // Anything queued has run after this, so the unchanged count means that the heading was not
    // relayed and is not merely late.
    pump();
    EXPECT_EQ(delegate->headings.size(), 1u);

    manager->startUpdatingHeading();
    // Drops the last reference while heading updates are on. Neither the compass nor the device
    // may keep the manager alive, and its destruction has to sign off from the device.
    manager.reset();
    EXPECT_EQ(device->headingUpdaterCount(), 0u) << "a manager that goes away stops heading updates";
}

TEST_F(LocationManagerTest, EveryManagerEntersTheRegistryWhenCreated) {
    const auto registry = OVLocationManager::sharedManagers();
    EXPECT_EQ(registry, OVLocationManager::sharedManagers());

    auto released = OVLocationManager::create(appKey);
    released.reset();
    // A different application key, to show that the registry orders by creation and does not group
    // by key.
    auto older = OVLocationManager::create(OVEditorKey::keyWithIdentifier("app-2"));
    EXPECT_EQ(registry->count(), 1u) << "the registration dropped the released manager";
    auto newer = OVLocationManager::create(appKey);
    EXPECT_EQ(registry->firstPointer<OVLocationManager>(), older) << "creation order, whatever the keys";
    EXPECT_EQ(registry->pointerAtIndex<OVLocationManager>(1), newer);

    // A null key is refused by an exception. The count of 2 afterwards shows that the failed
    // creation leaves no entry, not even an empty one.
    EXPECT_THROW(OVLocationManager::create(nullptr), foundation::Exception);
    EXPECT_EQ(registry->count(), 2u) << "a refused manager is not registered";

    older.reset();
    EXPECT_EQ(registry->firstPointer(), nullptr) << "empty until the next registration";
    // This creation removes the slot of older, so newer moves to index 0 and third follows. Both
    // were created for appKey: two managers of one application are separate entries, and neither
    // replaces the other.
    auto third = OVLocationManager::create(appKey);
    EXPECT_EQ(registry->firstPointer<OVLocationManager>(), newer);
    EXPECT_EQ(registry->count(), 2u);
}

} // namespace
