/*
 * Drives a directions calculation from its request to the answer its handler gets, against a
 * sample service, a clock the tests move by hand and a search screen that records its calls. A
 * request that starts at a map point goes to the service directly. One that starts at the current
 * location first waits for the location fetch, which yields no place in these tests, and then
 * either brings up the search screen or ends with the location's error 3004. Fetches, retry timers
 * and animations all need the clock, so tests call advance() or advanceUntil() before they check
 * an effect.
 */
#include "Classes/Directions/OVDirections.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Classes/Directions/OVDirectionsSearchScreen.h"
#include "Classes/Directions/OVPresentedNavigationController.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Text/Label.h"
#include "Tests/Classes/Directions/DirectionsTestSupport.h"
#include "Tests/Classes/Directions/SampleServiceFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using directionstests::appKey;
using directionstests::mapKey;

namespace {

// A search screen that records who asked for it.
struct RecordingSearchScreen : OVDirectionsSearchScreen {
    std::shared_ptr<ui::ViewController>
    makeSearchViewController(const std::shared_ptr<const OVEditorKey>&,
                             const std::shared_ptr<OVSearchViewControllerDelegate>& delegate) override {
        // Both lists grow by one in each call, so made[i] is the controller that was handed out
        // for delegates[i].
        made.push_back(std::make_shared<ui::ViewController>());
        delegates.push_back(delegate);
        return made.back();
    }
    std::vector<std::shared_ptr<ui::ViewController>> made;
    std::vector<std::shared_ptr<OVSearchViewControllerDelegate>> delegates;
};

// What a calculation handed its handler.
struct Outcome {
    // Counted rather than kept as a flag, so that a handler called twice shows up as 2.
    int calls = 0;
    OVDirectionsResponsePtr response;
    foundation::ErrorPtr error;
    // The handler keeps a bare pointer to this Outcome. The Outcome must therefore stay where it
    // is, neither moved nor destroyed, for as long as the calculation may still answer.
    OVDirections::CompletionHandler handler() {
        return [this](const OVDirectionsResponsePtr& r, const foundation::ErrorPtr& e) {
            ++calls;
            response = r;
            error = e;
        };
    }
};

// Puts a plain root controller into the window and the recording search screen in place of the
// real one. Tests that need a presenter on screen pass root, the others pass null or a controller
// of their own.
class DirectionsTest : public directionstests::SampleServiceFixture {
protected:
    // The member initialisers run before this body, so root already exists when the window takes
    // it.
    DirectionsTest() { window->setRootViewController(root); }

    // Builds a complete request in which only the source varies. Tests that need an incomplete one
    // take a part away afterwards.
    static OVDirectionsRequestPtr request(OVDirectionsSourcePtr source) {
        auto r = std::make_shared<OVDirectionsRequest>();
        r->setApp(appKey());
        r->setSource(std::move(source));
        r->setDestination(OVDirectionsDestination::destinationWithMapKey(mapKey(), {300, 100}));
        return r;
    }
    // Start and destination lie on the same map, 280 units apart in x, and no location fetch is
    // needed.
    static OVDirectionsRequestPtr mapPointRequest() {
        return request(OVDirectionsSource::sourceWithMapKey(mapKey(), {20, 100}));
    }
    // Moves the clock a quarter second at a time (the location fetch waits
    // on it for 5 s) until `done`.
    void advanceUntil(const std::function<bool()>& done) {
        // The condition is checked before each step, so the clock stands still once it holds. A 5
        // s wait takes 20 steps of 0.25 s, which lets whatever becomes due in between run in its
        // turn.
        waitFor([&] {
            if (done()) return true;
            advance(0.25);
            return false;
        });
    }

    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<RecordingSearchScreen> screen = std::make_shared<RecordingSearchScreen>();
    // Declared after screen because its initialiser uses it; members are built in the order they
    // are declared.
    OVDirectionsSearchScreen::Scope screenScope{screen};
    Outcome outcome;
};

TEST_F(DirectionsTest, AMapPointRequestShowsTheHUDAndAnswersWithRoutes) {
    const auto directions = OVDirections::create(mapPointRequest(), nullptr);
    directions->calculateDirectionsWithCompletionHandler(outcome.handler());
    EXPECT_TRUE(directions->isCalculating());
    // The HUD is put up through the main queue, so it can be checked only after the queue has run.
    pump();
    EXPECT_TRUE(OVProgressHUD::isVisible());
    EXPECT_EQ(hud->statusLabel()->text(), "Loading Directions");
    EXPECT_EQ(hud->actionLabel()->text(), "Tap to Cancel");
    waitFor([&] { return outcome.calls > 0; });
    ASSERT_NE(outcome.response, nullptr) << (outcome.error ? outcome.error->description() : "");
    ASSERT_TRUE(outcome.response->routes());
    ASSERT_EQ(outcome.response->routes()->size(), 1u);
    EXPECT_GT(outcome.response->routes()->front()->stepCount(), 0u);
    // Gives the HUD's fade-out time to finish; the answer itself arrived before this.
    advance(1);
    EXPECT_FALSE(OVProgressHUD::isVisible()) << "dismissed at the end";
    EXPECT_EQ(outcome.calls, 1);
    // Still true after the answer: an instance serves one calculation and does not become free
    // again. The second call below is therefore refused with 1001, though nothing is running any
    // more.
    EXPECT_TRUE(directions->isCalculating());

    Outcome again;
    directions->calculateDirectionsWithCompletionHandler(again.handler());
    // No pump or wait comes before this check, so the refusal must call the handler from within
    // the call itself.
    ASSERT_EQ(again.calls, 1) << "at once";
    EXPECT_EQ(again.error->code(), 1001);
    EXPECT_EQ(again.error->localizedDescription(), "Directions calculation already in progress.");
}

TEST_F(DirectionsTest, ATapOnTheHUDCancelsAndTheLateReplyIsDropped) {
    // Holds the reply back until the gate opens, which fixes the order of events: request sent,
    // HUD tapped, reply delivered.
    const auto gate = std::make_shared<samples::Gate>();
    service.server().reply("GET", "/api/locations/venue-1/directions",
                           samples::Reply{.body = R"({"routes": []})", .holdUntil = gate});
    const auto directions = OVDirections::create(mapPointRequest(), nullptr);
    directions->calculateDirectionsWithCompletionHandler(outcome.handler());
    // The tap has to come while the request is under way. Without this wait the cancel could
    // happen before anything was sent, and there would be no late reply to drop.
    waitFor([&] { return directionsRequestCount() == 1; });
    pump();
    hud->hudWasTapped();
    // The tap ends the calculation synchronously with 1002, before the service has answered.
    ASSERT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.error->code(), 1002);
    EXPECT_EQ(outcome.error->localizedDescription(), "Directions request cancelled");
    gate->open();
    advance(1);
    // Still 1 after the reply was let through: the handler is not called a second time with the
    // empty list of routes.
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(OVProgressHUD::isVisible());
}

TEST_F(DirectionsTest, InitRefusesARequestWithoutAppSourceOrDestination) {
    // Each round starts from a fresh, complete request and removes one part, so the exception can
    // only come from the part that is missing.
    auto r = mapPointRequest();
    r->setDestination(nullptr);
    EXPECT_THROW(OVDirections::create(r, nullptr), foundation::Exception);
    r = mapPointRequest();
    r->setSource(nullptr);
    EXPECT_THROW(OVDirections::create(r, nullptr), foundation::Exception);
    r = mapPointRequest();
    r->setApp(nullptr);
    EXPECT_THROW(OVDirections::create(r, nullptr), foundation::Exception);
}

TEST_F(DirectionsTest, WithoutAPresentingControllerTheLocationErrorEndsIt) {
    const auto directions = OVDirections::create(request(OVDirectionsSource::sourceWithCurrentLocation()), nullptr);
    directions->calculateDirectionsWithCompletionHandler(outcome.handler());
    advanceUntil([&] { return outcome.calls > 0; });
    EXPECT_EQ(outcome.error->code(), 3004);
    // With no start known, nothing is sent to the service.
    EXPECT_EQ(directionsRequestCount(), 0u);
    EXPECT_FALSE(OVProgressHUD::isVisible());
}

// A presenting controller whose view is in no window cannot show the search:
// the calculation ends with the location's error instead of waiting for
// ever.
TEST_F(DirectionsTest, APresentingControllerOffScreenEndsWithTheLocationError) {
    const auto offScreen = std::make_shared<ui::ViewController>();
    // Loading the view leaves it outside every window. The controller is then non-null and has a
    // view, which sets this case apart from the one with no presenter at all.
    offScreen->loadViewIfNeeded();
    const auto directions = OVDirections::create(request(OVDirectionsSource::sourceWithCurrentLocation()), offScreen);
    directions->calculateDirectionsWithCompletionHandler(outcome.handler());
    advanceUntil([&] { return outcome.calls > 0; });
    EXPECT_EQ(outcome.error->code(), 3004);
    // The search controller is not even asked for when it could not be shown.
    EXPECT_TRUE(screen->made.empty());
}

TEST_F(DirectionsTest, ThePickedStartReplacesTheCurrentLocation) {
    const auto directions = OVDirections::create(request(OVDirectionsSource::sourceWithCurrentLocation()), root);
    directions->calculateDirectionsWithCompletionHandler(outcome.handler());
    advanceUntil([&] { return !screen->made.empty(); });
    advance(1); // the presentation's animation
    // The calculation is its own delegate, so the tests can play the user's choice by calling the
    // delegate methods on it.
    EXPECT_EQ(screen->delegates.front(), directions);
    EXPECT_EQ(directions->searchViewController(), screen->made.front());
    const auto wrapper = std::dynamic_pointer_cast<OVPresentedNavigationController>(root->presentedViewController());
    ASSERT_NE(wrapper, nullptr) << "the screen comes in a navigation controller";
    EXPECT_EQ(wrapper->viewControllers(), std::vector<std::shared_ptr<ui::ViewController>>{screen->made.front()});
    EXPECT_EQ(wrapper->referenceController(), root);

    // The same map and point as in mapPointRequest(), so once it is picked the service can answer
    // as it does for a map point.
    auto placemark = std::make_shared<OVPlacemark>(mapKey(), graphics::Point{20, 100});
    placemark->setKey(OVEditorKey::keyForPlacemark(std::string("p1"), mapKey()));
    auto result = std::make_shared<OVPlacemarkResult>();
    result->setPlacemark(placemark);
    directions->searchViewControllerDidSelectResult(screen->made.front(), result);
    advance(1); // the dismissal's animation
    EXPECT_EQ(root->presentedViewController(), nullptr) << "the screen went with its navigation controller";
    waitFor([&] { return outcome.calls > 0; });
    ASSERT_NE(outcome.response, nullptr) << (outcome.error ? outcome.error->description() : "");
    // The pick is written into the request itself: its source changes from the current location to
    // the placemark's map and point, and the route is asked for from there.
    EXPECT_TRUE(directions->request()->source()->mapKey()->isEqualToKey(mapKey()));
    EXPECT_EQ(directions->request()->source()->point(), (graphics::Point{20, 100}));
}

// Cancel on the search screen takes it down, then ends the calculation with
// 1002; cancel() while it is up takes it down and calls nobody.
TEST_F(DirectionsTest, CancellingTheSearchEndsWithNoSource) {
    for (const bool byUser : {true, false}) {
        SCOPED_TRACE(byUser ? "the user's Cancel" : "cancel()");
        Outcome ending;
        const auto directions = OVDirections::create(request(OVDirectionsSource::sourceWithCurrentLocation()), root);
        directions->calculateDirectionsWithCompletionHandler(ending.handler());
        // The recorder is shared by both rounds, so the second round starts with a controller
        // already in the list. Waiting for a larger count, not for a list that isn't empty, keeps
        // that old entry from ending the wait at once.
        const std::size_t made = screen->made.size();
        advanceUntil([&] { return screen->made.size() > made; });
        advance(1);
        ASSERT_NE(root->presentedViewController(), nullptr);
        if (byUser) EXPECT_TRUE(directions->searchViewControllerDidCancel(screen->made.back()));
        else directions->cancel();
        // The dismissal has begun but its animation still runs, so the handler must not have been
        // called yet.
        advance(0.1);
        EXPECT_EQ(ending.calls, 0) << "not before the screen has gone";
        advance(1);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        // The calculation lets go of the screen in both rounds, whichever way it was ended.
        EXPECT_EQ(directions->searchViewController(), nullptr);
        if (byUser) {
            ASSERT_EQ(ending.calls, 1);
            EXPECT_EQ(ending.error->code(), 1002);
            EXPECT_EQ(ending.error->localizedDescription(), "No source provided for route.");
        } else {
            EXPECT_EQ(ending.calls, 0);
        }
        EXPECT_EQ(directionsRequestCount(), 0u);
    }
}

// Inside a navigation controller the presenting controller's navigation
// controller rules the search's rotation; without a reference the search's
// own navigation controller answers.
TEST_F(DirectionsTest, TheSearchTurnsAsThePresentingNavigationControllerDoes) {
    // Answers false where a plain navigation controller answers true, so the checks below can tell
    // whose answer came back.
    struct Upright : ui::NavigationController {
        bool shouldAutorotate() const override { return false; }
    };
    const auto navigation = std::make_shared<Upright>();
    const auto inside = std::make_shared<ui::ViewController>();
    navigation->pushViewController(inside, false);
    window->setRootViewController(navigation);
    const auto directions = OVDirections::create(request(OVDirectionsSource::sourceWithCurrentLocation()), inside);
    directions->calculateDirectionsWithCompletionHandler(outcome.handler());
    advanceUntil([&] { return !screen->made.empty(); });
    advance(1);
    const auto wrapper =
        std::dynamic_pointer_cast<OVPresentedNavigationController>(navigation->presentedViewController());
    ASSERT_NE(wrapper, nullptr);
    // The reference is the navigation controller around the presenter, not the presenter that was
    // passed in.
    EXPECT_EQ(wrapper->referenceController(), navigation);
    EXPECT_FALSE(wrapper->shouldAutorotate());
    wrapper->setReferenceController(nullptr);
    EXPECT_TRUE(wrapper->shouldAutorotate());
    directions->cancel();
    advance(1);
}

// A presenting controller that already presents another screen over itself
// (not an alert, which is waited for) cannot show the search: the
// calculation ends with the location's error instead of waiting for ever.
TEST_F(DirectionsTest, APresentingControllerShowingAnotherScreenEndsWithTheLocationError) {
    const auto over = std::make_shared<ui::ViewController>();
    over->setModalPresentationStyle(ui::ModalPresentationStyle::OverFullScreen);
    root->presentViewController(over, false, {});
    const auto directions = OVDirections::create(request(OVDirectionsSource::sourceWithCurrentLocation()), root);
    directions->calculateDirectionsWithCompletionHandler(outcome.handler());
    // Also stops when a search controller turns up, so a wrong turn fails at the checks below
    // instead of running into the wait's limit.
    advanceUntil([&] { return outcome.calls > 0 || directions->searchViewController(); });
    advance(1);
    ASSERT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.error->code(), 3004);
    EXPECT_EQ(directions->searchViewController(), nullptr);
}

// While an alert is up the search waits, 0.5 s at a time; a cancel stops
// the waiting, and nothing is shown after it.
TEST_F(DirectionsTest, CancelStopsWaitingForTheAlert) {
    root->presentViewController(
        ui::AlertController::alertControllerWithTitle("Hi", std::nullopt, ui::AlertControllerStyle::Alert), false, {});
    const auto directions = OVDirections::create(request(OVDirectionsSource::sourceWithCurrentLocation()), root);
    directions->calculateDirectionsWithCompletionHandler(outcome.handler());
    // The timer appears once the location fetch has given up and the alert was found in the way,
    // so the retries have begun from here on.
    advanceUntil([&] { return directions->searchRetryTimer() != nullptr; });
    // Long enough for two retries at 0.5 s, and both must find the alert still up.
    advance(1.2);
    EXPECT_TRUE(screen->made.empty());
    directions->cancel();
    EXPECT_EQ(directions->searchRetryTimer(), nullptr);
    // Takes the obstacle away after the cancel. In the 2 s that follow, a retry left running would
    // have several chances to show the search.
    root->dismissViewControllerAnimated(false, {});
    advance(2);
    EXPECT_TRUE(screen->made.empty());
    // cancel() ends the calculation without telling the handler.
    EXPECT_EQ(outcome.calls, 0);
}

} // namespace
