/*
 * Follows a route of the sample service through its corridor and turn, feeding the route
 * controller locations and headings and checking the shown step, the user's progress, the warnings
 * and the requests for new routes. The controller's notices land in Recorder and the analytics it
 * causes in AnalyticsRecorder. Test positions are in metres, while the route's points are in map
 * units, kUnitsPerMeter to the metre. Holds, warnings and retries are measured on a clock the
 * tests move, so the order of advance() and deliver() decides what the controller sees.
 */
#include "Classes/Directions/OVRouteController.h"
#include "Classes/Analytics/Base/OVDAnalyticsDirectionsEvent.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Location/OVLocationController.h"
#include "Platform/Foundation/DelayedPerform.h"
#include "Samples/EditorService/DirectionsEndpoint.h"
#include "Samples/WalkSimulator/WalkSimulator.h"
#include "Tests/Classes/Directions/DirectionsTestSupport.h"
#include "Tests/Classes/Directions/RouteFollowingScene.h"
#include "Tests/Classes/Directions/SampleServiceFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using directionstests::appKey;
using directionstests::mapKey;
using foundation::JSON;

namespace {

// Everything the route controller tells, in order; user progress apart.
struct Recorder : OVRouteControllerObserver {
    void routeControllerRouteDidChange(OVRouteController&, bool animated) override {
        events.push_back(animated ? "route (animated)" : "route");
    }
    void routeControllerRouteStepIndexDidChange(OVRouteController& controller, bool) override {
        // Takes the index from the controller, so the event holds the step in force when the
        // notice went out.
        events.push_back("step " + std::to_string(controller.routeStepIndex()));
        if (onStep) onStep();
    }
    // Kept out of events, which the tests compare as whole lists; progress entries among them
    // would break those comparisons.
    void routeControllerUserStepIndexAndPercentageDidChange(OVRouteController& controller) override {
        progress.emplace_back(controller.userStepIndex(), controller.userStepPercentage());
    }
    void routeControllerUserDisorientedFromRoute(OVRouteController&) override { events.push_back("disoriented"); }
    void routeControllerUserReorientedToRoute(OVRouteController&) override { events.push_back("reoriented"); }
    std::vector<std::string> events;
    std::vector<std::pair<long, double>> progress;
    // Runs after the step event is recorded, for a test that needs the walker's place at that very
    // moment.
    std::function<void()> onStep;
};

// Keeps only directions events. Other kinds of event fail the cast and are dropped, so counts and
// positions in the list refer to route starts and ends alone.
struct AnalyticsRecorder : OVDAnalyticsService {
    std::string identifier() const override { return "recorder"; }
    void setGlobal(OVDAnalyticsGlobal, const std::optional<std::string>&) override {}
    void setDomain(OVDAnalyticsDomain) override {}
    void track(const OVDAnalyticsEventPtr& event) override {
        if (auto directions = std::dynamic_pointer_cast<OVDAnalyticsDirectionsEvent>(event))
            events.push_back(directions);
    }
    std::vector<std::shared_ptr<OVDAnalyticsDirectionsEvent>> events;
};

// The corridor's west end to the open space: 18.5 m east along the
// corridor, then a right turn and 6 m south.
const LKPoint kStart{2, 10};
// 20.5 - 2 gives the 18.5 m of the first step and 16 - 10 the 6 m of the second; y grows towards
// the south.
const LKPoint kCorner{20.5, 10};
const LKPoint kOpenSpace{20.5, 16};

// Adds both recorders to the scene, so each test can compare the whole list of notices since its
// route was set.
class RouteFollowing : public directionstests::RouteFollowingScene {
protected:
    RouteFollowing() {
        OVDAnalyticsManager::sharedManager()->add(analytics);
        routeController->addObserver(recorder);
    }

    void follow(LKPoint from, LKPoint to) {
        RouteFollowingScene::follow(from, to);
        // Drops the notice for the new route, so a test sees only what comes after it. The
        // analytics list is not cleared and still holds the start of this route.
        recorder->events.clear();
    }
    void heading(double degrees) {
        device->deliverHeading(std::make_shared<location::Heading>(degrees, degrees, 5, clock->now()));
        pump();
    }
    void advanceInTicks(double seconds) {
        // Small ticks let a limit such as "more than 5 s" be crossed close to its edge: 6 s is 24
        // ticks. The tiny margin keeps rounding in the sum from adding one tick too many.
        for (double t = 0; t < seconds - 1e-9; t += 0.25) advance(0.25);
    }

    std::shared_ptr<AnalyticsRecorder> analytics = std::make_shared<AnalyticsRecorder>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(RouteFollowing, TheRouteOfTheSampleServiceTurnsRightAtTheOpenSpace) {
    const auto route = requestRoute(kStart, kOpenSpace);
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->stepCount(), 2u);
    const auto& steps = *route->steps();
    EXPECT_EQ(steps[0]->instructions(), "Head straight");
    EXPECT_EQ(steps[1]->instructions(), "Turn right");
    EXPECT_NEAR(steps[0]->distance(), 18.5, 1e-3);
    EXPECT_NEAR(steps[1]->distance(), 6, 1e-3);
    EXPECT_NEAR(steps[0]->estimatedUnitsPerMeter(), kUnitsPerMeter, 1e-3);
    EXPECT_NEAR(route->distance(), 24.5, 1e-3);
    EXPECT_TRUE(route->request()->sourceMapKey()->isEqualToKey(mapKey())) << "the user's place was sent";
}

TEST_F(RouteFollowing, FollowsTheWalkStepByStepAndAdvancesBeforeTheTurn) {
    follow(kStart, kOpenSpace);
    ASSERT_EQ(routeController->source(), locationController) << "the user's location controller is followed";
    LKPoint atStepChange{};
    // Refers to a local of this test, so no step change may be delivered after the test body has
    // returned.
    recorder->onStep = [&] { atStepChange = here; };
    walk({{kStart}, {kCorner}, {kOpenSpace}});

    EXPECT_EQ(recorder->events, (std::vector<std::string>{"step 1"}));
    const double beforeTurn = kCorner.x - atStepChange.x;
    EXPECT_GT(beforeTurn, 0) << "the next step is shown before the corner";
    // 0.15 * 18.5 is 2.775 m, so the change has to come east of x = 17.725 and, by the check
    // above, before 20.5.
    EXPECT_LT(beforeTurn, 0.15 * 18.5) << "within 15 % of the first step";
    EXPECT_EQ(routeController->userStepIndex(), 1);
    EXPECT_NEAR(routeController->userStepPercentage(), 1, 0.05);
    // Progress may only grow: either the step index rises, or it stays and the percentage does not
    // fall. The comparison starts at the second entry, as the first has none before it.
    for (std::size_t i = 1; i < recorder->progress.size(); ++i) {
        const auto& [index, percentage] = recorder->progress[i];
        const auto& [lastIndex, lastPercentage] = recorder->progress[i - 1];
        EXPECT_TRUE(index > lastIndex || (index == lastIndex && percentage >= lastPercentage)) << "step " << i;
    }
    EXPECT_EQ(directionsRequestCount(), 1u) << "never off the route";
    EXPECT_EQ(routeController->rerouteTime(), std::nullopt);
    // 0.4 m beside the second step, which runs along x = 20.5, so the point shown is drawn onto
    // the route. The place checked after it is about 16 m from the corner and stays as it is.
    const auto nearby = location({20.9, 15});
    EXPECT_EQ(routeController->displayPointForLocation(nearby), routeController->closestPoint());
    EXPECT_EQ(routeController->displayPointForLocation(location({35, 3})), mapPoint({35, 3})) << "far: its own point";
}

TEST_F(RouteFollowing, AHandScrollOfTheCardsKeepsTheShownStepForTenSeconds) {
    follow(kStart, kOpenSpace);
    routeController->setRouteStepIndex(1);
    // Starts the 10 s in which the user's progress does not move the shown step back.
    routeController->resetAutoadvanceTimer();
    for (int second = 0; second < 10; ++second) {
        advance(1);
        // The walker stays on the first step, from x = 3 to 7.5. The last of these updates comes
        // at exactly 10 s and must still leave step 1 shown.
        deliver({3.0 + second * 0.5, 10});
    }
    EXPECT_EQ(routeController->routeStepIndex(), 1);
    EXPECT_EQ(routeController->userStepIndex(), 0);
    // 10.5 s after the scroll, the next location brings the shown step back to the user's.
    advance(0.5);
    deliver({8.5, 10});
    EXPECT_EQ(routeController->routeStepIndex(), 0) << "back to the user's step";
}

TEST_F(RouteFollowing, BackwardMotionIsHeldBackForTenSeconds) {
    follow(kStart, kOpenSpace);
    deliver({10, 10});
    // The percentage is the distance walked over the step's length: (10 - 2) / 18.5 is about 0.432
    // here and (12 - 2) / 18.5 about 0.541 at x = 12.
    const double atTen = routeController->userStepPercentage();
    deliver({12, 10});
    const double atTwelve = routeController->userStepPercentage();
    ASSERT_GT(atTwelve, atTen);
    for (double x : {11.5, 11.0, 10.5, 10.2, 10.0}) {
        advance(2);
        deliver({x, 10});
        EXPECT_EQ(routeController->userStepPercentage(), atTwelve) << "held back at " << x;
    }
    advance(2.5); // 10.5 s since the first step back
    deliver({9.8, 10});
    // Once the hold has run out the progress follows the walker again: 7.8 / 18.5 is about 0.422,
    // below the value at x = 10.
    EXPECT_LT(routeController->userStepPercentage(), atTen);

    // A forward update starts the hold again.
    deliver({11, 10});
    // 12 s pass in all between the forward update at 11 and the last step back, but the forward
    // update at 12 divides them into two spans of 6 s. Neither is longer than the hold, so the
    // progress stays at x = 12.
    advance(6);
    deliver({10.5, 10});
    deliver({12, 10}); // forward
    advance(6);
    deliver({11, 10});
    EXPECT_NEAR(routeController->userStepPercentage(), (12 - kStart.x) / 18.5, 1e-6);
}

TEST_F(RouteFollowing, FacingAwayFromTheStepRaisesAndClearsTheWarning) {
    follow(kStart, kOpenSpace);
    locationController->setUpdating(true);
    pump();
    heading(90); // east, along the first step
    advanceInTicks(6);
    EXPECT_EQ(routeController->headingOffset(), 0);
    heading(270); // west: facing away
    // 270 - 90: the offset is taken from the direction of the current step, not from north.
    EXPECT_EQ(routeController->headingOffset(), 180);
    // 20 ticks end at exactly 5 s, and the warning needs more than that. The next second contains
    // the tick that goes past it.
    advanceInTicks(5);
    EXPECT_TRUE(recorder->events.empty()) << "not yet: 5 s are not more than 5 s";
    advanceInTicks(1);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"disoriented"}));
    heading(100); // within 90° of east again, briefly
    advanceInTicks(2);
    // 110° off the step's direction, so facing away again, but for 2 s only. The list checked
    // below shows that this raises no second warning.
    heading(200);
    advanceInTicks(2);
    heading(80);
    advanceInTicks(6);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"disoriented", "reoriented"}));
    EXPECT_FALSE(routeController->shouldReorient());
}

TEST_F(RouteFollowing, WalkingOffTheRouteAsksForANewRoute) {
    follow(kStart, kOpenSpace);
    const auto first = routeController->route();
    // Past the turn, on along the corridor and into the kitchen.
    walk({{kStart}, {kCorner}, {{35, 10}}, {{35, 3.5}, 8}});
    // The new route comes from the service, so the change is waited for and not expected right
    // after the walk.
    waitFor([&] { return routeController->route() != first; });
    EXPECT_EQ(recorder->events.back(), "route (animated)");
    // One request from follow() and one for the new route, although the walk delivered many places
    // off the old one.
    EXPECT_EQ(directionsRequestCount(), 2u);
    const auto query = samples::DirectionsEndpoint::parseQuery(lastDirectionsQuery());
    const auto from = routeController->route()->request()->sourcePoint();
    // Dividing by kUnitsPerMeter turns the map point back into metres. The corner is at 20.5, so
    // more than 30 can't be a point of the old route.
    EXPECT_GT(from.x / kUnitsPerMeter, 30) << "asked from where the user was: " << query.at("from_point");
    EXPECT_TRUE(routeController->route()->request()->source()->isCurrentLocation());
    ASSERT_GE(analytics->events.size(), 3u);
    // The analytics list ends with the old route's end and then the new route's start, so the end
    // is the last entry but one. Type 1 marks an end and type 0 a start.
    const auto& ended = analytics->events[analytics->events.size() - 2];
    EXPECT_EQ(ended->type(), 1);
    EXPECT_EQ(ended->route(), first);
    EXPECT_EQ(ended->complete(), 1) << "the last step was shown";
    EXPECT_EQ(analytics->events.back()->type(), 0);
}

TEST_F(RouteFollowing, OfflineTheRerouteIsRetriedEverySecondOnceAtATime) {
    testsupport::LogCapture log;
    follow(kStart, kOpenSpace);
    // Only after follow(), which needs the service for the first route.
    network->setReachable(false);
    deliver({35, 3.5});
    deliver({35, 3.6});
    // Both places are off the route and each one tries to reroute, yet a single retry is waiting:
    // a new attempt does not add a second one.
    EXPECT_EQ(foundation::DelayedPerform::pendingCount(routeController.get()), 1u);
    for (int i = 0; i < 3; ++i) {
        advance(1);
        EXPECT_EQ(foundation::DelayedPerform::pendingCount(routeController.get()), 1u);
    }
    EXPECT_EQ(routeController->rerouteTime(), std::nullopt) << "no episode starts offline";
    network->setReachable(true);
    // The waiting retry now finds a connection. It starts the episode and leaves no further retry
    // behind.
    advance(1);
    EXPECT_EQ(foundation::DelayedPerform::pendingCount(routeController.get()), 0u);
    EXPECT_NE(routeController->rerouteTime(), std::nullopt) << "the retry started the episode";
    std::size_t warnings = 0;
    for (const auto& message : log.messages())
        warnings += message->level() == OVLogLevelWarn &&
                    message->message() == "Attempted to reroute and we currently do not have a connection. Will "
                                          "wait 1 second and attempt to reroute again.";
    // Two from the delivered places and three from the retries while offline; the fourth retry had
    // a connection and did not warn.
    EXPECT_EQ(warnings, 5u);

    const auto first = routeController->route();
    // Goes on reporting places off the route for 11 s, moving only from y = 3.5 to 3.6, so that
    // the episode runs on until a new route is asked for.
    for (int i = 0; i < 11; ++i) {
        advance(1);
        deliver({35, 3.5 + 0.01 * i});
    }
    waitFor([&] { return routeController->route() != first; });
    // The offline attempts sent nothing to the service: there is the first route's request and one
    // for the reroute.
    EXPECT_EQ(directionsRequestCount(), 2u);
}

TEST_F(RouteFollowing, TheShownStepIsAlwaysAStepOfTheRoute) {
    follow(kStart, kOpenSpace);
    // The route has steps 0 and 1. The values are the first index past the end, one far beyond it
    // and one below zero; each leaves step 0 shown, where clamping would have turned 2 and 7 into
    // 1.
    for (long index : {2L, 7L, -1L}) {
        routeController->setRouteStepIndex(index);
        EXPECT_EQ(routeController->routeStepIndex(), 0) << index;
        EXPECT_EQ(routeController->routeStep(), routeController->route()->steps()->front());
    }
    // A refused index sends no notice either.
    EXPECT_TRUE(recorder->events.empty());
    routeController->setRouteStepIndex(1, true);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"step 1"}));
    EXPECT_EQ(routeController->routeStep(), routeController->route()->steps()->back());
}

TEST_F(RouteFollowing, AnalyticsReportHowFarTheRouteWasShown) {
    // Routes built by hand are enough here, since nothing is walked and the service is not asked.
    const auto request = directionstests::sentRequest({0, 0}, {0, 0});
    const auto three = directionstests::routeOf({directionstests::step("floor-1", "0,0,1,0", 1),
                                                 directionstests::step("floor-1", "1,0,2,0", 1),
                                                 directionstests::step("floor-1", "2,0,3,0", 1)},
                                                request);
    const auto one = directionstests::routeOf({directionstests::step("floor-1", "0,0,1,0", 1)}, request);
    struct Case {
        OVRoutePtr route;
        // The step shown when the route ends, and whether its end should then be reported as
        // complete.
        long shown;
        long complete;
    };
    // Complete means that the last step was shown: index 2 of three steps is, 1 and 0 are not. A
    // route of one step is complete from the start, as step 0 is also its last.
    for (const Case& c : {Case{three, 2, 1}, Case{three, 1, 0}, Case{three, 0, 0}, Case{one, 0, 1}}) {
        routeController->setRoute(c.route);
        routeController->setRouteStepIndex(c.shown);
        // Taking the route away ends it, which makes two events for each case: the start from
        // setting it and the end from this line.
        routeController->setRoute(nullptr);
        ASSERT_EQ(analytics->events.size(), 2u);
        EXPECT_EQ(analytics->events[0]->type(), 0);
        EXPECT_EQ(analytics->events[1]->type(), 1);
        EXPECT_EQ(analytics->events[1]->complete(), c.complete) << c.shown;
        analytics->events.clear();
    }
    routeController->setRoute(three);
    routeController->setRoute(three);
    EXPECT_EQ(analytics->events.size(), 1u) << "the same route again changes nothing";
    // Four cases with two changes each, the route set and taken away, make 8, and the first
    // setting after the loop makes 9. The repeated one sends no notice.
    EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "route"), 9);
}

TEST(RouteControllerAngles, NormalizedOffsets) {
    // One full turn is added to reach the range: -10 + 360 = 350.
    EXPECT_DOUBLE_EQ(normalizeAngle0to360(-10), 350);
    // Two full turns come off, and the result is 0 and not 360, so the upper end does not belong
    // to the range.
    EXPECT_DOUBLE_EQ(normalizeAngle0to360(720), 0);
    // The same folding into a range around zero: 190 lies above 180, so 190 - 360 = -170.
    EXPECT_DOUBLE_EQ(normalizeAngle(190, -180, 180), -170);
}

} // namespace
