/*
 * Drives an OVLocationController against a loopback server, a simulated device and a hand-moved
 * clock, and checks what its observers, its manager and its annotation properties show. Setting an
 * application key creates a manager, and asking for updates starts it; both take effect at once,
 * while locations, headings and errors are checked only after the main run loop has run. A
 * Recorder registered in SetUp logs the callbacks in order. The application object and the two
 * caches outlive a single test, so TearDown puts them back.
 */
#include "Classes/Location/OVLocationController.h"
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Location/OVLocationDataManager.h"
#include "Classes/Location/OVLocationManager.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/Environment.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <numbers>
#include <string>
#include <vector>

using foundation::Application;
using foundation::InterfaceOrientation;
using foundation::JSON;
using foundation::RunLoop;
using testsupport::Reply;

namespace {

constexpr double kPi = std::numbers::pi;

// Map "m1" points 90° from north; "m2" has no north.
Reply clientData() {
    // North is given in degrees, while the expected adjusted headings are in radians, so the 90 of
    // m1 appears there as π/2. With the same units per meter on both maps, north is their only
    // difference.
    return Reply{.body = JSON{{"units_per_meter", {{"m1", 10}, {"m2", 10}}}, {"north", {{"m1", 90}}}}.dump()};
}
Reply simulatedLocation(double x, double y, const char* map) {
    return Reply{.body = JSON{{"x", x}, {"y", y}, {"map_id", map}}.dump()};
}
// With this default answer for the simulated location, location() stays null until a test replaces
// the reply or fills the cache.
Reply notFound() { return Reply{.status = 404, .body = R"({"detail": "Not found."})"}; }

OVEditorKeyPtr app(const char* identifier) { return OVEditorKey::keyWithIdentifier(std::string(identifier)); }

// Everything a controller tells, in order.
struct Recorder : OVLocationControllerObserver {
    void locationControllerDidChangeUpdating(OVLocationController&, bool updating) override {
        events.push_back(updating ? "updating on" : "updating off");
    }
    void locationControllerDidUpdateLocation(OVLocationController&, const OVLocationPtr& location) override {
        events.push_back("location");
        // Keeps the same shared pointer, so a test can compare it by identity with
        // controller->location().
        locations.push_back(location);
    }
    void locationControllerDidUpdateHeading(OVLocationController&, const location::HeadingPtr& heading) override {
        events.push_back("heading");
        headings.push_back(heading);
        // Runs after the heading has been stored and while the controller is still telling its
        // observers, so a test can change the observer list in the middle of the walk.
        if (onHeading) onHeading();
    }
    void locationControllerDidFailWithError(OVLocationController&, const foundation::ErrorPtr& error) override {
        events.push_back("error");
        errors.push_back(error);
    }
    std::vector<std::string> events;
    std::vector<OVLocationPtr> locations;
    std::vector<location::HeadingPtr> headings;
    std::vector<foundation::ErrorPtr> errors;
    std::function<void()> onHeading;
};

// The manager is started when it updates both locations and headings.
bool running(const OVLocationManagerPtr& manager) {
    return manager && manager->updatingLocation() && manager->updatingHeading();
}
// Not the opposite of running(): a null manager, or one with only one of the two kinds of update
// on, satisfies neither. Expecting either one therefore also rules out a half-started manager.
bool stopped(const OVLocationManagerPtr& manager) {
    return manager && !manager->updatingLocation() && !manager->updatingHeading();
}

// Simulated locations from the loopback server, so that a location comes
// from one request.
class LocationControllerTest : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    // The controller already exists as a member, but it has no manager until a test sets a key.
    // The configuration, the empty caches and the replies are thus in place before anything uses
    // them.
    void SetUp() override {
        auto config = std::make_shared<OVConfig>();
        config->setUseSimulatedLocation(true);
        configureKit(config);
        OVLocationDataManager::clearCachedClientLocationData();
        OVLocationManager::cachedLastLocations().clear();
        server.reply("GET", "/api/maps/client_location_data", clientData());
        server.reply("GET", "/api/devices/simulated_location", notFound());
        controller->addObserver(recorder);
    }
    void TearDown() override {
        // The controller goes first: while it lives and wants updates, entering the foreground
        // would start its manager again. The later steps keep a background state, an orientation
        // or a cached location from leaking into the next test.
        controller.reset();
        pump();
        application->enterForeground();
        application->becomeActive();
        application->setStatusBarOrientation(InterfaceOrientation::Portrait);
        OVLocationManager::cachedLastLocations().clear();
        OVLocationDataManager::clearCachedClientLocationData();
    }
    static void pump() { RunLoop::main().runPendingTasks(); }
    // Waits until the manager has its client data and so runs its providers.
    void waitForProviders() {
        // Needs a key and updating switched on beforehand, or the condition cannot come true. A
        // failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(RunLoop::main().runUntil([&] {
            const auto& manager = controller->locationManager();
            return manager && !manager->activeLocationProviders().empty();
        }));
    }
    void deliverHeading(double trueHeading) {
        device->deliverHeading(std::make_shared<location::Heading>(trueHeading, trueHeading, 5, time->now()));
        // Running the queue here means the observers have the heading when this returns, so
        // callers can check them at once.
        pump();
    }

    // The clock and the device are declared before the controller, so they are in place when it is
    // created and are destroyed after it.
    foundation::ManualClock::Scope time;
    location::Environment::Scope device;
    std::shared_ptr<Application> application = Application::shared();
    OVLocationControllerPtr controller = OVLocationController::create();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(LocationControllerTest, StartsWithoutKeyOrManagerOnNoMap) {
    EXPECT_FALSE(controller->updating());
    EXPECT_EQ(controller->appKey(), nullptr);
    EXPECT_EQ(controller->locationManager(), nullptr);
    EXPECT_EQ(controller->location(), nullptr);
    EXPECT_EQ(controller->heading(), nullptr);
    const OVMovingAnnotation& annotation = *controller;
    EXPECT_EQ(annotation.mapKey(), nullptr);
    // An unknown position reads as the zero point and not as something null; only the null mapKey
    // tells it from a real position at the origin.
    EXPECT_EQ(annotation.point(), graphics::Point{});
    EXPECT_EQ(annotation.title(), std::nullopt) << "only point and mapKey of the annotation";
    controller->setUpdating(true);
    EXPECT_EQ(recorder->events, std::vector<std::string>{"updating on"}) << "told even with nothing to start";
}

TEST_F(LocationControllerTest, FollowsTheApplicationKey) {
    controller->setAppKey(app("app-1"));
    const auto first = controller->locationManager();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->appKey()->isEqualToKey(app("app-1")));
    EXPECT_TRUE(stopped(first)) << "not started while updates are not wanted";
    // The cast gives the address of the delegate base inside the controller, which can differ from
    // the controller's own address when a class has several bases.
    EXPECT_EQ(first->delegate().get(), static_cast<OVLocationManagerDelegate*>(controller.get()));

    controller->setUpdating(true);
    EXPECT_TRUE(running(first));

    controller->setAppKey(app("app-1"));
    EXPECT_EQ(controller->locationManager(), first) << "an equal key changes nothing";
    EXPECT_TRUE(running(first));

    controller->setAppKey(app("app-2"));
    const auto second = controller->locationManager();
    ASSERT_NE(second, first);
    // The local pointer keeps the first manager alive, so its state can still be read after the
    // controller has moved on to the second.
    EXPECT_TRUE(stopped(first));
    EXPECT_TRUE(running(second)) << "the new application's manager starts at once";
    EXPECT_TRUE(controller->appKey()->isEqualToKey(app("app-2")));

    // Clearing the key stops the manager without dropping it, so a non-null locationManager()
    // implies neither a key nor running updates.
    controller->setAppKey(nullptr);
    EXPECT_EQ(controller->appKey(), nullptr);
    EXPECT_EQ(controller->locationManager(), second) << "the stopped manager stays";
    EXPECT_TRUE(stopped(second));
}

TEST_F(LocationControllerTest, TheKeyIsCopied) {
    const auto key = app("app-1");
    controller->setAppKey(key);
    // This compares pointers: the controller holds an object of its own, so renaming the caller's
    // key cannot put the controller's key at odds with the manager made for it.
    EXPECT_NE(controller->appKey(), key);
    key->setIdentifier("changed");
    EXPECT_EQ(controller->appKey()->identifier(), "app-1");
}

TEST_F(LocationControllerTest, UpdatingStartsAndStopsTheManagerAndTellsObserversOfChangesOnly) {
    controller->setAppKey(app("app-1"));
    const auto manager = controller->locationManager();
    controller->setUpdating(true);
    EXPECT_TRUE(running(manager));
    // Of the four calls two change nothing, this one and the last, so only two events are
    // recorded.
    controller->setUpdating(true);
    controller->setUpdating(false);
    EXPECT_TRUE(stopped(manager));
    controller->setUpdating(false);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"updating on", "updating off"}));
}

TEST_F(LocationControllerTest, TheBackgroundPausesUpdatesAndTheForegroundResumesThem) {
    controller->setAppKey(app("app-1"));
    const auto manager = controller->locationManager();
    controller->setUpdating(true);

    // updating() holds the caller's wish, while the manager runs only if that wish is set and the
    // application is in the foreground. The background changes just the second condition, so
    // neither trip adds an event.
    application->enterBackground();
    EXPECT_TRUE(stopped(manager));
    EXPECT_TRUE(controller->updating()) << "the wish is kept";
    application->enterForeground();
    EXPECT_TRUE(running(manager));
    application->becomeActive();

    controller->setUpdating(false);
    application->enterBackground();
    application->enterForeground();
    EXPECT_TRUE(stopped(manager)) << "nothing starts when updates are not wanted";
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"updating on", "updating off"}));
}

TEST_F(LocationControllerTest, InTheBackgroundWishesAreRecordedAndStartedOnReturn) {
    controller->setAppKey(app("app-1"));
    application->enterBackground();
    controller->setUpdating(true);
    EXPECT_EQ(recorder->events, std::vector<std::string>{"updating on"});
    EXPECT_TRUE(stopped(controller->locationManager()));

    // The key may change while the start is still owed. The return to the foreground starts the
    // manager that is current by then, here the one for app-2.
    controller->setAppKey(app("app-2"));
    const auto manager = controller->locationManager();
    EXPECT_TRUE(stopped(manager)) << "a new application's manager waits too";

    application->enterForeground();
    EXPECT_TRUE(running(manager));
}

TEST_F(LocationControllerTest, ALocationMovesThePointAfterTheMapAndReachesEveryObserver) {
    // Replaces the 404 from SetUp before updates start, so the first request already finds a
    // location.
    server.reply("GET", "/api/devices/simulated_location", simulatedLocation(12.5, 40, "m1"));
    std::vector<std::pair<graphics::Point, graphics::Point>> moves;
    std::vector<std::string> mapsSeenByPointObserver;
    // The callback reads mapKey at the very moment the point changes. If the point were set before
    // the map, it would record "none" here, and a real listener would place the new point on the
    // old map.
    auto observation = controller->observePoint([&](const graphics::Point& from, const graphics::Point& to) {
        moves.emplace_back(from, to);
        const auto mapKey = controller->mapKey();
        mapsSeenByPointObserver.push_back(mapKey ? mapKey->path() : "none");
    });
    controller->setAppKey(app("app-1"));
    controller->setUpdating(true);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !recorder->locations.empty(); }));

    const auto& location = recorder->locations.front();
    EXPECT_EQ(location, controller->location());
    EXPECT_EQ(location->providerType(), OVLocationProviderTypeSimulated);
    EXPECT_EQ(controller->point(), (graphics::Point{12.5, 40}));
    ASSERT_TRUE(controller->mapKey());
    // The map key joins the application's identifier and the reply's map_id. The point takes x and
    // y as they come, without applying units_per_meter.
    EXPECT_EQ(controller->mapKey()->path(), "app-1/m1");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].first, graphics::Point{});
    EXPECT_EQ(moves[0].second, (graphics::Point{12.5, 40}));
    EXPECT_EQ(mapsSeenByPointObserver, std::vector<std::string>{"app-1/m1"})
        << "an observer of the point already reads the new map";
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"updating on", "location"}));

    // The moving-annotation view of the same object.
    const OVMovingAnnotationPtr moving = controller;
    EXPECT_EQ(moving->mapKey(), controller->mapKey());
    EXPECT_EQ(moving->point(), controller->point());
}

TEST_F(LocationControllerTest, ManagerErrorsReachObserversUnchanged) {
    server.reply("GET", "/api/devices/simulated_location",
                 Reply{.status = 400, .body = R"({"detail": "Bad request."})"});
    controller->setAppKey(app("app-1"));
    controller->setUpdating(true);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !recorder->errors.empty(); }));
    const auto manager = controller->locationManager();
    // The provider stays active after the failure and no "updating off" follows, so an error does
    // not end updating.
    ASSERT_EQ(manager->activeLocationProviders().size(), 1u);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"updating on", "error"}));
    EXPECT_TRUE(recorder->locations.empty());
}

TEST_F(LocationControllerTest, ObserversAreHeldWeaklyInOrderAndMayBeListedTwice) {
    auto twice = std::make_shared<Recorder>();
    auto released = std::make_shared<Recorder>();
    auto last = std::make_shared<Recorder>();
    auto addedMeanwhile = std::make_shared<Recorder>();
    std::vector<const Recorder*> order;
    // Each callback records a raw address, so the order list keeps no recorder alive. The copies
    // in the braced list end with the loop, so the reset below really destroys the released one.
    for (const auto& observer : {twice, released, last})
        observer->onHeading = [&order, raw = observer.get()] { order.push_back(raw); };
    controller->addObserver(twice);
    controller->addObserver(twice);
    controller->addObserver(released);
    controller->addObserver(last);
    released.reset();
    // Changes during a notification count from the next one on.
    recorder->onHeading = [&] {
        controller->removeObserver(last.get());
        controller->addObserver(addedMeanwhile);
    };
    controller->setAppKey(app("app-1"));
    controller->setUpdating(true);

    // The fixture's recorder was added first, in SetUp, so its callback changes the list before
    // the turn of last. The walk still goes recorder, twice, twice, last, and passes over the
    // destroyed observer.
    deliverHeading(45);
    EXPECT_EQ(recorder->headings.size(), 1u);
    EXPECT_EQ(twice->headings.size(), 2u);
    EXPECT_EQ(last->headings.size(), 1u) << "removed during the walk, still told this time";
    EXPECT_TRUE(addedMeanwhile->headings.empty());
    EXPECT_EQ(order, (std::vector<const Recorder*>{twice.get(), twice.get(), last.get()}));
    ASSERT_EQ(twice->headings.front(), controller->heading());
    EXPECT_EQ(controller->heading()->trueHeading(), 45);

    // Otherwise the second heading would add addedMeanwhile again, and the fixture's recorder
    // would keep a callback that refers to locals of this test.
    recorder->onHeading = nullptr;
    controller->removeObserver(twice.get());
    // The destroyed observer is not counted, and last was removed during the first walk.
    EXPECT_EQ(controller->observers().size(), 3u) << "recorder, twice once, addedMeanwhile";
    deliverHeading(50);
    EXPECT_EQ(twice->headings.size(), 3u) << "removing once leaves one entry";
    EXPECT_EQ(last->headings.size(), 1u);
    EXPECT_EQ(addedMeanwhile->headings.size(), 1u);
}

TEST_F(LocationControllerTest, WithoutLocationOrHeadingTheAdjustedHeadingIsTheOrientationsTurn) {
    struct Case {
        InterfaceOrientation orientation;
        double expected;
    };
    // Unknown counts as Portrait. LandscapeRight is three quarters of a turn, 3π/2 or about 4.712,
    // and not minus a quarter.
    const Case cases[] = {
        {InterfaceOrientation::Unknown, 0},
        {InterfaceOrientation::Portrait, 0},
        {InterfaceOrientation::PortraitUpsideDown, kPi},
        {InterfaceOrientation::LandscapeLeft, kPi / 2},
        {InterfaceOrientation::LandscapeRight, 4.71238898038469},
    };
    controller->setAppKey(app("app-1"));
    controller->setUpdating(true);
    // The client data is loaded by now, yet the north of m1 must not enter the result, because no
    // location names a map.
    waitForProviders();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.orientation));
        application->setStatusBarOrientation(c.orientation);
        EXPECT_DOUBLE_EQ(controller->adjustedHeading(), c.expected);
    }
}

TEST_F(LocationControllerTest, AdjustedHeadingAddsNorthBiasOrientationAndTrueHeading) {
    struct Case {
        const char* name;
        const char* map;
        double bias;
        InterfaceOrientation orientation;
        double trueHeading;
        double expected;
    };
    // North goes through a float. The float nearest π/2 is about 4.4e-8 above the double, far more
    // than the tolerance of 1e-12 below, so the expected value needs the same rounding.
    const double north = static_cast<float>(kPi / 2);
    // The sum is not brought back into one turn. "All four" gives 1.571 - 0.5 + 3.142 + 4.712,
    // about 8.925, which is more than 2π, about 6.283.
    const Case cases[] = {
        {"landscape right, north 0, heading 90: one whole turn, not reduced", "m2", 0,
         InterfaceOrientation::LandscapeRight, 90, 2 * kPi},
        {"the map's north and the heading bias", "m1", 0.25, InterfaceOrientation::Portrait, 0, north + 0.25},
        {"all four", "m1", -0.5, InterfaceOrientation::PortraitUpsideDown, 270, north - 0.5 + kPi + 1.5 * kPi},
        {"a map without north", "m2", 0.125, InterfaceOrientation::LandscapeLeft, 180, 0.125 + kPi / 2 + kPi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The manager of a new controller starts with the application's
        // cached location.
        auto cached = std::make_shared<OVLocation>();
        cached->setMapKey(OVEditorKey::keyForMap(std::string(c.map), std::string("app-1")));
        // The bias is in radians and is added as it is, while the heading delivered below is in
        // degrees and has to be converted.
        cached->setHeadingBias(c.bias);
        OVLocationManager::cachedLastLocations()[app("app-1")] = cached;
        // Setting an equal key on the old controller would change nothing, so each case needs a
        // new controller to pick up its cached location.
        controller = OVLocationController::create();
        controller->setAppKey(app("app-1"));
        controller->setUpdating(true);
        // The map's north comes with the client data, so the sum can be checked only after that
        // has arrived.
        waitForProviders();
        ASSERT_EQ(controller->location(), cached);
        deliverHeading(c.trueHeading);
        ASSERT_TRUE(controller->heading());
        application->setStatusBarOrientation(c.orientation);
        EXPECT_NEAR(controller->adjustedHeading(), c.expected, 1e-12);
    }
}

TEST_F(LocationControllerTest, DestructionStopsTheManagerQuietly) {
    controller->setAppKey(app("app-1"));
    controller->setUpdating(true);
    const auto manager = controller->locationManager();
    // Watches without owning. A strong reference held by the manager or by a notification
    // registration would keep the controller alive after the reset, with its updates still
    // running.
    const std::weak_ptr<OVLocationController> watch = controller;
    controller.reset();
    EXPECT_TRUE(watch.expired()) << "neither the manager nor the notification center keeps it";
    EXPECT_TRUE(stopped(manager));
    EXPECT_EQ(recorder->events, std::vector<std::string>{"updating on"});
    // The wish for updates was still set when the controller went, so a registration left behind
    // could start the manager again on this return to the foreground.
    application->enterBackground();
    application->enterForeground();
    EXPECT_TRUE(stopped(manager));
}

} // namespace
