/*
 * Drives location managers through a simulated environment and compares the callbacks their
 * delegates receive, written down as lines of text, with the exact sequence expected. A test
 * changes the environment, the managers queue their reports on the main run loop, and pump() runs
 * that queue so that Recorder fills up. take() empties the record, so a later check sees only what
 * happened since. The fixture owns the environment that all managers of a test share, which is why
 * a change made through one can be seen through another. The last test compares descriptions and
 * equality of plain values.
 */
#include "Platform/Location/LocationManager.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/CircularRegion.h"
#include "Platform/Location/Environment.h"
#include "Platform/Location/ScriptedSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace location;
using foundation::RunLoop;

namespace {

// The results are dereferenced unchecked, so both literals must be well-formed UUIDs. The first
// one's text is repeated in the region description expected by the last test, and the two have to
// change together.
const foundation::UUID kVenue = *foundation::UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const foundation::UUID kOther = *foundation::UUID::fromString("5A4BCFCE-174E-4BAC-A814-092E77F6B7E5");

// Proximity and accuracy are the same for each beacon made here, because the tests tell beacons
// apart by major and minor.
BeaconPtr beacon(foundation::UUID uuid, std::uint16_t major, std::uint16_t minor, long rssi = -70) {
    return std::make_shared<Beacon>(uuid, major, minor, rssi, Proximity::Near, 2.5);
}

// Writes down every callback as a line of text, and whether it came on the
// main thread.
class Recorder : public LocationManagerDelegate {
public:
    std::vector<std::string> events;
    bool allOnMain = true;
    std::vector<BeaconPtr> lastBeacons;
    foundation::ErrorPtr lastError;

    void locationManagerDidChangeAuthorizationStatus(LocationManager&, AuthorizationStatus status) override {
        add("authorization " + std::to_string(static_cast<int>(status)));
    }
    void locationManagerDidRangeBeacons(LocationManager&, const std::vector<BeaconPtr>& beacons,
                                        const BeaconRegionPtr& region) override {
        lastBeacons = beacons;
        std::string text = "ranged " + region->identifier() + ":";
        // Beacons are added in the order received as major/minor. An empty list leaves the text
        // ending at the colon, so a report without beacons can still be told from no report.
        for (const auto& b : beacons) text += " " + std::to_string(b->major()) + "/" + std::to_string(b->minor());
        add(text);
    }
    void locationManagerDidEnterRegion(LocationManager&, const RegionPtr& region) override {
        add("enter " + region->identifier());
    }
    void locationManagerDidExitRegion(LocationManager&, const RegionPtr& region) override {
        add("exit " + region->identifier());
    }
    void locationManagerDidDetermineState(LocationManager&, RegionState state, const RegionPtr& region) override {
        // In the expected lines state 1 is inside and state 2 is outside.
        add("state " + region->identifier() + " " + std::to_string(static_cast<int>(state)));
    }
    void locationManagerMonitoringDidFailForRegion(LocationManager&, const RegionPtr& region,
                                                   const foundation::ErrorPtr& error) override {
        lastError = error;
        add("monitoring failed " + region->identifier() + " " + std::to_string(error->code()));
    }
    void locationManagerDidUpdateHeading(LocationManager&, const HeadingPtr& heading) override {
        add("heading " + std::to_string(static_cast<int>(heading->trueHeading())));
    }
    void locationManagerDidUpdateLocations(LocationManager&, const std::vector<LocationPtr>& locations) override {
        // Only the last fix is written, by its accuracy cut to a whole number, so the list must
        // not be empty.
        add("location " + std::to_string(static_cast<int>(locations.back()->horizontalAccuracy())));
    }
    void locationManagerDidFailWithError(LocationManager&, const foundation::ErrorPtr& error) override {
        lastError = error;
        add("failed " + std::to_string(error->code()));
    }

    // The events so far, forgotten afterwards.
    std::vector<std::string> take() { return std::exchange(events, {}); }

private:
    void add(std::string event) {
        // Once false this stays false, so a single callback on another thread is still visible at
        // the end of a test.
        allOnMain = allOnMain && RunLoop::isMainThread();
        events.push_back(std::move(event));
    }
};

class LocationManagerTest : public ::testing::Test {
protected:
    // The main run loop is shared by the whole process. Tasks left by an earlier test are run
    // here, before this test has any recorder they could be confused with.
    LocationManagerTest() { RunLoop::main().runPendingTasks(); }

    // A manager with a fresh recording delegate, past its first status report.
    std::pair<LocationManagerPtr, std::shared_ptr<Recorder>> makeManager() {
        // A manager doesn't keep its delegate alive, so the recorder is returned beside it and the
        // caller has to hold on to both for as long as it expects callbacks.
        auto manager = std::make_shared<LocationManager>();
        auto recorder = std::make_shared<Recorder>();
        manager->setDelegate(recorder);
        pump();
        recorder->take();
        return {manager, recorder};
    }

    // Managers that already have a delegate report this change too. Tests that call it after
    // makeManager() therefore drop the extra line with take(), while those that call it first have
    // it removed by makeManager().
    void authorize() {
        environment->setAuthorizationStatus(AuthorizationStatus::AuthorizedAlways);
        pump();
    }

    static void pump() { RunLoop::main().runPendingTasks(); }

    // GoogleTest builds a new fixture for each test, so authorization, recorded requests and
    // monitored regions start afresh with this scope.
    Environment::Scope environment;
};

TEST_F(LocationManagerTest, SettingADelegateReportsTheStatusOnTheMainQueueAndChangesReachEveryManager) {
    auto first = std::make_shared<LocationManager>();
    auto second = std::make_shared<LocationManager>();
    auto firstRecorder = std::make_shared<Recorder>();
    auto secondRecorder = std::make_shared<Recorder>();
    first->setDelegate(firstRecorder);
    second->setDelegate(secondRecorder);
    EXPECT_TRUE(firstRecorder->events.empty()) << "reported before the run loop ran";
    pump();
    EXPECT_EQ(firstRecorder->take(), (std::vector<std::string>{"authorization 0"}));

    environment->setAuthorizationStatus(AuthorizationStatus::Denied);
    environment->setAuthorizationStatus(AuthorizationStatus::Denied); // no change, no report
    pump();
    EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::Denied);
    EXPECT_EQ(firstRecorder->take(), (std::vector<std::string>{"authorization 2"}));
    // The second recorder wasn't emptied after the first pump(), so it still holds the initial
    // report as well as the change.
    EXPECT_EQ(secondRecorder->take(), (std::vector<std::string>{"authorization 0", "authorization 2"}));
    EXPECT_TRUE(firstRecorder->allOnMain && secondRecorder->allOnMain);
}

TEST_F(LocationManagerTest, AChangeJustBeforeTheDelegateIsSetIsReportedOnce) {
    environment->setAuthorizationStatus(AuthorizationStatus::Denied);
    auto manager = std::make_shared<LocationManager>();
    auto recorder = std::make_shared<Recorder>();
    // The report queued here carries the status already in force, so the earlier change must not
    // arrive as a second line.
    manager->setDelegate(recorder);
    pump();
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"authorization 2"}));
}

TEST_F(LocationManagerTest, AuthorizationRequestsAreRecordedAndAnsweredOnlyWhileUndetermined) {
    using Answer = Environment::PromptAnswer;
    struct Case {
        AuthorizationStatus initial;
        Answer answer;
        bool always;
        AuthorizationStatus expected;
    };
    // Only NotDetermined lets the answer count: Allow grants what was asked for, Deny refuses it
    // and None leaves things open. In the last row even a granted "when in use" isn't raised by
    // asking for "always".
    const Case cases[] = {
        {AuthorizationStatus::NotDetermined, Answer::Allow, false, AuthorizationStatus::AuthorizedWhenInUse},
        {AuthorizationStatus::NotDetermined, Answer::Allow, true, AuthorizationStatus::AuthorizedAlways},
        {AuthorizationStatus::NotDetermined, Answer::Deny, true, AuthorizationStatus::Denied},
        {AuthorizationStatus::NotDetermined, Answer::None, false, AuthorizationStatus::NotDetermined},
        {AuthorizationStatus::Denied, Answer::Allow, false, AuthorizationStatus::Denied},
        {AuthorizationStatus::AuthorizedWhenInUse, Answer::Allow, true, AuthorizationStatus::AuthorizedWhenInUse},
    };
    for (const auto& c : cases) {
        // Replaces the fixture's environment for one pass of the loop, so the request list starts
        // empty and can be checked for exactly one entry.
        Environment::Scope fresh;
        // The starting status has to be set before makeManager(), which swallows the report of it.
        // Whatever is recorded later is then the effect of the request alone.
        fresh->setAuthorizationStatus(c.initial);
        fresh->setAuthorizationPromptAnswer(c.answer);
        auto [manager, recorder] = makeManager();
        c.always ? manager->requestAlwaysAuthorization() : manager->requestWhenInUseAuthorization();
        pump();
        EXPECT_EQ(LocationManager::authorizationStatus(), c.expected) << static_cast<int>(c.initial);
        const bool changed = c.expected != c.initial;
        EXPECT_EQ(recorder->take().size(), changed ? 1u : 0u);
        // The request is logged even in the rows where it changes nothing.
        ASSERT_EQ(fresh->requests().size(), 1u);
        EXPECT_EQ(fresh->requests()[0].kind, c.always ? Environment::RequestKind::RequestAlwaysAuthorization
                                                      : Environment::RequestKind::RequestWhenInUseAuthorization);
        EXPECT_EQ(fresh->requests()[0].manager, manager.get());
    }
}

TEST_F(LocationManagerTest, RangingDeliversEachRegionItsOwnBeaconsWhileAuthorized) {
    auto [manager, recorder] = makeManager();
    // Three overlapping filters on one venue: all of its beacons, those with major 1, and the
    // single beacon 1/2.
    manager->startRangingBeaconsInRegion(std::make_shared<BeaconRegion>(kVenue, "all"));
    manager->startRangingBeaconsInRegion(std::make_shared<BeaconRegion>(kVenue, 1, "major1"));
    manager->startRangingBeaconsInRegion(std::make_shared<BeaconRegion>(kVenue, 1, 2, "one"));
    // The kOther beacon matches no region in spite of its major and minor. Beacon 2/2 has a signal
    // strength of 0 and is still expected in the results, so ranging doesn't filter on strength.
    const std::vector<BeaconPtr> heard = {beacon(kVenue, 1, 2), beacon(kOther, 1, 2), beacon(kVenue, 1, 3),
                                          beacon(kVenue, 2, 2, 0)};

    environment->deliverRangedBeacons(heard);
    pump();
    EXPECT_TRUE(recorder->take().empty()) << "nothing is ranged before authorization";

    // The three regions were added before permission was given. They aren't started again, so the
    // grant alone has to bring their ranging to life.
    authorize();
    recorder->take();
    environment->deliverRangedBeacons(heard);
    EXPECT_TRUE(recorder->events.empty()) << "delivered before the run loop ran";
    pump();
    // Each region has a callback of its own, so beacon 1/2, which matches all three, is reported
    // three times.
    EXPECT_EQ(recorder->take(),
              (std::vector<std::string>{"ranged all: 1/2 1/3 2/2", "ranged major1: 1/2 1/3", "ranged one: 1/2"}));
    EXPECT_TRUE(recorder->allOnMain);

    // New objects stop the ranging that others started, so a caller needn't keep the original
    // region.
    manager->stopRangingBeaconsInRegion(std::make_shared<BeaconRegion>(kVenue, "all"));
    manager->stopRangingBeaconsInRegion(std::make_shared<BeaconRegion>(kVenue, 1, "major1"));
    EXPECT_EQ(environment->rangedRegionIdentifiers(), (std::vector<std::string>{"one"}));
    environment->deliverRangedBeacons({});
    pump();
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"ranged one:"})) << "a second with no beacons is reported";

    std::vector<Environment::RequestKind> kinds;
    for (const auto& request : environment->requests()) kinds.push_back(request.kind);
    using K = Environment::RequestKind;
    // Starts are logged when they are requested, even though authorization was still undetermined
    // at that time.
    EXPECT_EQ(kinds, (std::vector<K>{K::StartRangingBeacons, K::StartRangingBeacons, K::StartRangingBeacons,
                                     K::StopRangingBeacons, K::StopRangingBeacons}));
}

TEST_F(LocationManagerTest, MonitoredRegionsBelongToTheApplicationNotToOneManager) {
    auto [first, firstRecorder] = makeManager();
    auto [second, secondRecorder] = makeManager();
    auto region = std::make_shared<BeaconRegion>(kVenue, 1, 2, "beacon");
    first->startMonitoringForRegion(region);
    region->setNotifyOnEntry(false); // the platform keeps its own copy
    second->startMonitoringForRegion(std::make_shared<CircularRegion>(Coordinate2D{52.5, 13.4}, 50, "square"));

    auto identifiers = [](const std::vector<RegionPtr>& regions) {
        std::vector<std::string> result;
        for (const auto& r : regions) result.push_back(r->identifier());
        return result;
    };
    // The second manager started only "square" but lists "beacon" too, because both read the same
    // set.
    EXPECT_EQ(identifiers(second->monitoredRegions()), (std::vector<std::string>{"beacon", "square"}));
    EXPECT_TRUE(first->monitoredRegions()[0]->notifyOnEntry());
    // The stored copy has to keep its concrete type; copied as a plain Region it would lose its
    // major and minor.
    ASSERT_NE(std::dynamic_pointer_cast<BeaconRegion>(first->monitoredRegions()[0]), nullptr);

    // The same identifier replaces; stopping through another manager removes.
    second->startMonitoringForRegion(std::make_shared<BeaconRegion>(kVenue, 7, "beacon"));
    // The replacement made through the second manager shows up through the first: major is now 7
    // where it was 1.
    EXPECT_EQ(std::dynamic_pointer_cast<BeaconRegion>(first->monitoredRegions()[0])->major(), 7);
    // Stopping goes by identifier. This object still has major 1 and minor 2, unlike the region
    // now monitored, and removes it all the same.
    second->stopMonitoringForRegion(region);
    first.reset();
    EXPECT_EQ(identifiers(environment->monitoredRegions()), (std::vector<std::string>{"square"}))
        << "monitoring outlives the manager that started it";
}

TEST_F(LocationManagerTest, TheTwentyFirstRegionFailsForTheManagerThatAskedWithAPlatformError) {
    auto [manager, recorder] = makeManager();
    auto [bystander, bystanderRecorder] = makeManager();
    // r0 to r19 use up the limit of 20, so r20 is the one refused.
    for (int i = 0; i < 21; ++i) {
        manager->startMonitoringForRegion(std::make_shared<BeaconRegion>(kVenue, i, "r" + std::to_string(i)));
    }
    manager->startMonitoringForRegion(std::make_shared<BeaconRegion>(kVenue, 99, "r0")); // replacing still works
    pump();
    EXPECT_EQ(manager->monitoredRegions().size(), 20u);
    // The trailing 5 is the error code. Only one line is expected: neither the twenty accepted
    // regions nor the replacement of r0 causes a report.
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"monitoring failed r20 5"}));
    EXPECT_EQ(recorder->lastError->domain(), "kCLErrorDomain");
    EXPECT_TRUE(bystanderRecorder->take().empty());

    // A failure raised by the environment isn't tied to the manager that asked, so the bystander
    // hears of it. The identifier that isn't monitored produces no line.
    environment->failMonitoringForRegion("r3", ErrorRegionMonitoringDenied);
    environment->failMonitoringForRegion("unknown", ErrorRegionMonitoringDenied);
    pump();
    EXPECT_EQ(bystanderRecorder->take(), (std::vector<std::string>{"monitoring failed r3 4"}));
}

TEST_F(LocationManagerTest, CrossingsReachEveryDelegateForMonitoredRegionsOnly) {
    authorize();
    auto [monitoring, monitoringRecorder] = makeManager();
    auto [listener, listenerRecorder] = makeManager();
    auto quiet = std::make_shared<BeaconRegion>(kVenue, 3, "quiet");
    // Switches off the entry callback only; the change of state is still reported.
    quiet->setNotifyOnEntry(false);
    monitoring->startMonitoringForRegion(std::make_shared<BeaconRegion>(kVenue, 1, "loud"));
    monitoring->startMonitoringForRegion(quiet);

    environment->enterRegion("loud");
    environment->enterRegion("quiet");
    environment->enterRegion("unmonitored");
    environment->exitRegion("loud");
    pump();
    // A crossing gives a state line followed by its enter or exit line. "quiet" has the state line
    // alone, and "unmonitored" has neither.
    const std::vector<std::string> expected = {"state loud 1", "enter loud", "state quiet 1", "state loud 2",
                                               "exit loud"};
    EXPECT_EQ(monitoringRecorder->take(), expected);
    // The listener started no monitoring itself and still receives the same lines in the same
    // order.
    EXPECT_EQ(listenerRecorder->take(), expected);
    // The environment remembers where the device is even for a region that nobody monitors; only
    // the callbacks are withheld.
    EXPECT_EQ(environment->stateForRegion("unmonitored"), RegionState::Inside);
}

TEST_F(LocationManagerTest, StateRequestsAnswerWhereTheDeviceIs) {
    authorize();
    auto [manager, recorder] = makeManager();
    auto region = std::make_shared<BeaconRegion>(kVenue, "venue");
    manager->startMonitoringForRegion(region);
    manager->requestStateForRegion(region);
    pump();
    environment->enterRegion("venue");
    pump();
    recorder->take();
    // The device is inside at this point, and the request is merely queued. No pump() may come
    // between it and the exit, or the answer would be 1.
    manager->requestStateForRegion(region);
    environment->exitRegion("venue"); // the answer tells the state at delivery
    pump();
    // The first line answers the request and the other two belong to the exit, which was queued
    // after it.
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"state venue 2", "state venue 2", "exit venue"}));
    EXPECT_EQ(environment->requests().back().kind, Environment::RequestKind::RequestState);
}

TEST_F(LocationManagerTest, HeadingsReachOnlyManagersUpdatingThemAndOnlyWithACompass) {
    auto [updating, updatingRecorder] = makeManager();
    auto [idle, idleRecorder] = makeManager();
    auto noDelegate = std::make_shared<LocationManager>();
    updating->startUpdatingHeading();
    // A manager without a delegate is still counted as an updater and goes on storing headings,
    // which the checks below rely on.
    noDelegate->startUpdatingHeading();
    EXPECT_EQ(environment->headingUpdaterCount(), 2u);

    // The first two numbers are the magnetic and the true heading: the recorder writes the true
    // one, 12, while magneticHeading() gives back 10.
    environment->deliverHeading(std::make_shared<Heading>(10, 12, 5, foundation::Date::now()));
    pump();
    EXPECT_EQ(updatingRecorder->take(), (std::vector<std::string>{"heading 12"}));
    EXPECT_TRUE(idleRecorder->take().empty());
    ASSERT_NE(noDelegate->heading(), nullptr) << "the latest heading is kept without a delegate";
    EXPECT_EQ(noDelegate->heading()->magneticHeading(), 10);
    EXPECT_EQ(idle->heading(), nullptr);

    environment->setHeadingAvailable(false);
    EXPECT_FALSE(LocationManager::headingAvailable());
    // Both managers are still updating here, so the silence comes from the missing compass alone.
    environment->deliverHeading(std::make_shared<Heading>(20, 22, 5, foundation::Date::now()));
    pump();
    EXPECT_TRUE(updatingRecorder->take().empty());

    // With the compass back, stopping is the only reason for the updating manager to stay silent.
    // The one without a delegate was not stopped and takes the new value, 32.
    environment->setHeadingAvailable(true);
    updating->stopUpdatingHeading();
    environment->deliverHeading(std::make_shared<Heading>(30, 32, 5, foundation::Date::now()));
    pump();
    EXPECT_TRUE(updatingRecorder->take().empty());
    EXPECT_EQ(noDelegate->heading()->trueHeading(), 32);
}

TEST_F(LocationManagerTest, LocationUpdatesCarryFixesWhenAuthorizedAndFailWhenDenied) {
    auto [manager, recorder] = makeManager();
    // Set before updating starts, because the logged start request is expected to carry the value,
    // 10.
    manager->setDesiredAccuracy(LocationAccuracyNearestTenMeters);
    environment->setAuthorizationStatus(AuthorizationStatus::Denied);
    manager->startUpdatingLocation();
    environment->deliverLocation(std::make_shared<Location>(Coordinate2D{1, 2}, 8, 3, foundation::Date(5)));
    pump();
    // Apart from the status report there is one failure, with code 1, and no line for the fix that
    // was delivered.
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"authorization 2", "failed 1"}));
    EXPECT_EQ(recorder->lastError->domain(), ErrorDomain);
    EXPECT_EQ(environment->requests().back().desiredAccuracy, 10);

    authorize();
    recorder->take();
    // Updating isn't started again: the start made while access was denied takes effect once
    // permission is there.
    environment->deliverLocation(std::make_shared<Location>(Coordinate2D{1, 2}, 8, 3, foundation::Date(5)));
    pump();
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"location 8"}));
    ASSERT_NE(manager->location(), nullptr);
    EXPECT_EQ(manager->location()->floorLevel(), 3);
    EXPECT_EQ(manager->location()->coordinate(), (Coordinate2D{1, 2}));

    manager->stopUpdatingLocation();
    EXPECT_EQ(environment->locationUpdaterCount(), 0u);
    // This fix differs from the earlier one in each value, and its floor is absent, but after the
    // stop nothing of it may reach the recorder.
    environment->deliverLocation(std::make_shared<Location>(Coordinate2D{3, 4}, 5, std::nullopt, foundation::Date(6)));
    pump();
    EXPECT_TRUE(recorder->take().empty());
}

TEST_F(LocationManagerTest, ADeadDelegateOrManagerHearsNothing) {
    authorize();
    int calls = 0;
    // The count lives outside the delegate so that it can still be read after the delegate is
    // destroyed.
    struct Counter : LocationManagerDelegate {
        int* calls;
        explicit Counter(int* c) : calls(c) {}
        void locationManagerDidChangeAuthorizationStatus(LocationManager&, AuthorizationStatus) override { ++*calls; }
        void locationManagerDidRangeBeacons(LocationManager&, const std::vector<BeaconPtr>&,
                                            const BeaconRegionPtr&) override {
            ++*calls;
        }
    };
    auto manager = std::make_shared<LocationManager>();
    auto counter = std::make_shared<Counter>(&calls);
    manager->setDelegate(counter);
    manager->startRangingBeaconsInRegion(std::make_shared<BeaconRegion>(kVenue, "venue"));
    counter.reset(); // before the status report ran
    environment->deliverRangedBeacons({beacon(kVenue, 1, 1)});
    pump();
    EXPECT_EQ(calls, 0);
    // Null here shows that the manager holds its delegate weakly: dropping the test's own pointer
    // was enough to destroy it, though a status report was still queued.
    EXPECT_EQ(manager->delegate(), nullptr);

    auto living = std::make_shared<Counter>(&calls);
    manager->setDelegate(living);
    // The reverse case: the delegate lives on while the manager goes, again with a report waiting
    // in the queue. That task must cope with finding its manager gone.
    manager.reset();
    environment->deliverRangedBeacons({beacon(kVenue, 1, 1)});
    pump();
    EXPECT_EQ(calls, 0) << "a destroyed manager neither ranges nor reports";
    EXPECT_TRUE(environment->rangedRegionIdentifiers().empty());
}

TEST_F(LocationManagerTest, AScriptedWalkIsReplayedAsTheClockAdvances) {
    // Time now moves only through advance(). The manual clock is installed before the walk starts,
    // so the script's times count from a clock that stands still.
    foundation::ManualClock::Scope time;
    authorize();
    auto [manager, recorder] = makeManager();
    manager->startRangingBeaconsInRegion(std::make_shared<BeaconRegion>(kVenue, "venue"));
    manager->startMonitoringForRegion(std::make_shared<BeaconRegion>(kVenue, 1, "entrance"));
    manager->startUpdatingHeading();
    manager->startUpdatingLocation();

    ScriptedSource walk;
    // Entries needn't be added in order of time: this one comes first in the script but is
    // delivered last but one, after the heading set for 2.
    walk.addLocation(2.5, {52.1, 13.2}, 4, 1);
    walk.addRangedBeacons(1, {beacon(kVenue, 1, 1)});
    walk.addRegionEntry(1, "entrance");
    walk.addHeading(2, 90, 93, 10);
    walk.addRegionExit(3, "entrance");
    walk.start();
    EXPECT_EQ(walk.remainingCount(), 5u);

    // The clock is at 0.5, before the first entries, which are set for 1.
    time->advance(0.5);
    EXPECT_TRUE(recorder->take().empty());
    // At 1 two entries are due together and arrive in the order they were added. No pump() is
    // needed, as advancing the clock also runs the callbacks.
    time->advance(0.5);
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"ranged venue: 1/1", "state entrance 1", "enter entrance"}));
    // One step from 1 to 2.5 passes two entries, and they arrive in order of time.
    time->advance(1.5);
    EXPECT_EQ(recorder->take(), (std::vector<std::string>{"heading 93", "location 4"}));
    // The clock hasn't moved since the delivery, so the two times can be compared exactly.
    EXPECT_EQ(manager->location()->timestamp(), foundation::Date::now()) << "stamped when delivered";
    // Four of the five entries have been played; the exit set for 3 is left.
    EXPECT_EQ(walk.remainingCount(), 1u);

    walk.stop();
    // This goes far past 3, where the exit would have been due. stop() has discarded it, so
    // nothing arrives and the count is zero.
    time->advance(10);
    EXPECT_TRUE(recorder->take().empty());
    EXPECT_EQ(walk.remainingCount(), 0u);
}

TEST(LocationValues, DescriptionsFollowThePlatform) {
    auto region = std::make_shared<BeaconRegion>(kVenue, 12, "id");
    // The region was made with a major but no minor, and a number left open is printed as an
    // asterisk.
    EXPECT_EQ(region->description(),
              "CLBeaconRegion (identifier:'id', uuid:E621E1F8-C36C-495A-93FC-0C247A3E6E5F, major:12, minor:*)");
    // Equality looks beyond the identifier: the same "id" with a minor added, or on a circular
    // region, isn't equal.
    EXPECT_TRUE(region->isEqual(*region->copy()));
    EXPECT_FALSE(region->isEqual(BeaconRegion(kVenue, 12, 1, "id")));
    EXPECT_FALSE(region->isEqual(CircularRegion({0, 0}, 1, "id")));
    const Location fix({51.5, -0.125}, 5, std::nullopt, foundation::Date(0));
    // Coordinates are printed with a sign and eight decimals. Speed and course weren't given and
    // appear as -1.00, the absent floor isn't printed, and Date(0) is the start of 1970.
    EXPECT_EQ(fix.description(),
              "<+51.50000000,-0.12500000> +/- 5.00m (speed -1.00 mps / course -1.00) @ 1970-01-01 00:00:00 +0000");
}

} // namespace
