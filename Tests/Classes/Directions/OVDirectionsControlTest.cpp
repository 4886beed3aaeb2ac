/*
 * Checks the strip of step cards shown while a route is followed. StepCards joins it to a route
 * controller through ControlsLayer, in both layout directions: delivered positions move the user's
 * step and the cards follow, while a finger on the strip sets the shown step on the controller.
 * StripOfThree checks the control by itself on a hand-made route of three steps. Scrolls asked for
 * in code wait for the run loop and timing follows the clock, so the tests pump and advance before
 * they read the strip.
 */
#include "Classes/Directions/OVDirectionsControl.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Tests/Classes/Directions/RouteFollowingScene.h"
#include "Tests/Support/ContrastRatio.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/ScopedValue.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using directionstests::mapKey;
using directionstests::routeOf;
using directionstests::sentRequest;
using directionstests::step;

namespace {

// What the map's controls layer does between the route controller and the
// step cards: route and progress flow into the cards, a hand scroll sets the
// shown step and pauses the following of the user's step.
class ControlsLayer : public OVRouteControllerObserver, public OVDirectionsControlDelegate {
public:
    ControlsLayer(OVRouteControllerPtr routeController, OVDirectionsControlPtr control)
        : routeController(std::move(routeController)), control(std::move(control)) {}

    void routeControllerRouteDidChange(OVRouteController& controller, bool animated) override {
        // The route goes in before the index, because the index only has a meaning among the new
        // route's cards.
        control->setRoute(controller.route());
        control->setRouteStepIndex(controller.routeStepIndex(), animated);
    }
    void routeControllerRouteStepIndexDidChange(OVRouteController& controller, bool animated) override {
        control->setRouteStepIndex(controller.routeStepIndex(), animated);
    }
    void routeControllerUserStepIndexAndPercentageDidChange(OVRouteController& controller) override {
        // The user's step is kept apart from the shown one: this call updates the progress on the
        // cards and asks for no scroll.
        control->setUserStepIndex(controller.userStepIndex(), controller.userStepPercentage());
    }
    void directionsControlDidScroll(OVDirectionsControl&, bool userInitiated) override {
        // Scrolls made in code are left out. If they reset the timer too, the strip would hold up
        // its own following each time it moved with the walker.
        if (userInitiated) routeController->resetAutoadvanceTimer();
    }
    void directionsControlRouteStepIndexDidChange(OVDirectionsControl& strip) override {
        ++rests;
        // The controller may answer by telling this observer of the new index, which then asks the
        // strip for the card it already rests on.
        routeController->setRouteStepIndex(strip.routeStepIndex(), true);
    }
    void directionsControlBannerHeightDidChange(OVDirectionsControl& strip) override {
        bands.push_back(strip.bannerHeight());
    }

    OVRouteControllerPtr routeController;
    OVDirectionsControlPtr control;
    int rests = 0;
    std::vector<double> bands;
};

// From the meeting room (north of the corridor) to the open space (south of
// it): out of the door, east along the corridor, into the open space.
const LKPoint kMeetingRoom{5, 4.5};
// Both doors lie at y 10, so the legs are 5.5 down to the corridor, 15.5 along it and 6 into the
// open space: the three steps the tests expect.
const LKPoint kMeetingDoor{5, 10};
const LKPoint kOpenSpaceDoor{20.5, 10};
const LKPoint kOpenSpace{20.5, 16};

// The step cards over the top of the screen, bound to the route controller,
// in the layout direction of the test's parameter.
class StepCards : public directionstests::RouteFollowingScene,
                  public ::testing::WithParamInterface<ui::UserInterfaceLayoutDirection> {
protected:
    StepCards() {
        testsupport::useKitResources();
        // The control already exists at this point, but it has no route and has not been laid out,
        // so its first cards are placed in the right direction.
        ui::Application::shared()->setUserInterfaceLayoutDirection(GetParam());
        screen->setBackgroundColor(graphics::Color::rgba(0.93, 0.93, 0.9, 1));
        window->addSubview(screen);
        screen->addSubview(control);
        control->setDelegate(layer);
        routeController->addObserver(layer);
        window->layoutIfNeeded();
    }
    bool rightToLeft() const { return GetParam() == ui::UserInterfaceLayoutDirection::RightToLeft; }
    // Lets the strip's scrolls and animations finish.
    void settle() {
        // The pump starts a scroll that was queued, half a second on the clock lets its animation
        // end, and the layout pass brings the cards up to date.
        pump();
        advance(0.5);
        window->layoutIfNeeded();
    }
    // The offset of the strip resting on card `index`.
    double offsetOfCard(long index) const {
        const double page = control->layout()->itemWidth();
        const double x = static_cast<double>(index) * page;
        // Right to left the offsets are mirrored. With three pages of 344 the content is 1032
        // wide, so card 0 rests at 688 and card 2 at 0.
        return rightToLeft() ? control->layout()->collectionViewContentSize().width - x - page : x;
    }
    // Null when the strip has no cell for that index, as for a card out of view, so a caller that
    // isn't sure has to check.
    std::shared_ptr<OVDirectionsSlide> card(long index) const {
        return std::dynamic_pointer_cast<OVDirectionsSlide>(
            control->collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(static_cast<int>(index), 0)));
    }
    // A finger pages the strip one card on, as a reader of the layout
    // direction would.
    void pageOnByHand() {
        // Within the top 120 points, the part of the control that takes touches.
        const double y = 60;
        const graphics::Point right{330, y};
        const graphics::Point left{60, y};
        touches.drag(rightToLeft() ? left : right, rightToLeft() ? right : left, 900);
        // Noted before the strip comes to rest, because the ten seconds are measured from the lift
        // and not from the end of the scroll.
        lifted = clock->uptime();
        // At most 5 seconds of clock time, so a strip that never came to rest would fail the later
        // checks and not hang the test.
        for (int step = 0; step < 50 && control->collectionView()->isDecelerating(); ++step) advance(0.1);
        settle();
    }
    // Seconds since the finger lifted.
    double sinceLift() { return clock->uptime() - lifted; }

    // Distances are compared as text, so the metric system is forced for the length of a test and
    // the machine's own setting has no say.
    testsupport::ScopedValue<std::optional<bool>> metric{foundation::Locale::setUsesMetricSystem, true, std::nullopt};
    std::shared_ptr<ui::View> screen = std::make_shared<ui::View>(graphics::Rect{0, 0, 390, 220});
    OVDirectionsControlPtr control = std::make_shared<OVDirectionsControl>(graphics::Rect{0, 0, 390, 200});
    // Takes the control, so it is declared after it; the route controller comes from the base
    // class.
    std::shared_ptr<ControlsLayer> layer = std::make_shared<ControlsLayer>(routeController, control);
    ui::TouchSynthesis touches{window};
    double lifted = 0;
};

TEST_P(StepCards, CardsPageWithTheUsersStepToTheRoutesEnd) {
    follow(kMeetingRoom, kOpenSpace);
    settle();
    const auto route = routeController->route();
    ASSERT_EQ(route->stepCount(), 3u);
    ASSERT_NE(control->collectionView(), nullptr);
    EXPECT_EQ(control->collectionView()->numberOfItemsInSection(0), 3);
    EXPECT_EQ(control->pageControl()->numberOfPages(), 3);
    EXPECT_EQ(control->collectionView()->contentOffset().x, offsetOfCard(0));
    EXPECT_EQ(card(0)->step(), (*route->steps())[0]);
    EXPECT_EQ(card(0)->alpha(), 1);
    EXPECT_GE(control->bannerHeight(), 100);
    EXPECT_EQ(layer->bands.back(), control->bannerHeight());

    std::vector<long> shown{control->routeStepIndex()};
    bool mismatch = false;
    // The callback looks at the strip after the positions of the walk. An index is added only when
    // it changes, so a card skipped or shown twice would appear in the list.
    walk({{kMeetingRoom}, {kMeetingDoor}, {kOpenSpaceDoor}, {kOpenSpace}}, [&] {
        settle();
        if (control->routeStepIndex() != shown.back()) shown.push_back(control->routeStepIndex());
        const long user = routeController->userStepIndex();
        const auto userCard = card(user);
        const auto expected = (*route->steps())[static_cast<std::size_t>(user)]->attributedDistanceString(
            routeController->userStepPercentage());
        // The user's card has to be present as well as right: a missing cell counts as a mismatch.
        // The flag gathers the whole walk into one result.
        if (!userCard || userCard->distanceLabel()->text() != expected.string()) mismatch = true;
    });
    settle();
    EXPECT_EQ(shown, (std::vector<long>{0, 1, 2})) << "one page per step, in walking order";
    EXPECT_FALSE(mismatch) << "the user's card shows the distance left";
    EXPECT_EQ(control->routeStepIndex(), routeController->routeStepIndex());
    EXPECT_EQ(control->collectionView()->contentOffset().x, offsetOfCard(2));
    EXPECT_EQ(control->pageControl()->currentPage(), 2);
    EXPECT_EQ(card(2)->distanceLabel()->text(), "<1 meter") << "at the destination";
    // A rest is reported only for a scroll by hand; the moves made in code during the walk must
    // not be sent back to the controller as choices.
    EXPECT_EQ(layer->rests, 0) << "the cards moved without a finger";

    // Without a route the control takes down its strip and page dots, and tells the new band
    // height of 0 so that its host can give the space back.
    routeController->setRoute(nullptr);
    settle();
    EXPECT_EQ(control->collectionView(), nullptr);
    EXPECT_EQ(control->pageControl(), nullptr);
    EXPECT_EQ(control->bannerHeight(), 0);
    EXPECT_EQ(layer->bands.back(), 0) << "the band is gone";
    EXPECT_TRUE(control->subviews().empty());
}

TEST_P(StepCards, AHandScrollHoldsTheShownStepForTenSeconds) {
    follow(kMeetingRoom, kOpenSpace);
    // Still north of the door, so the user is on step 0 and the card turned to by hand is one
    // ahead.
    deliver({5, 5});
    settle();
    pageOnByHand();
    EXPECT_EQ(control->routeStepIndex(), 1);
    EXPECT_EQ(control->collectionView()->contentOffset().x, offsetOfCard(1));
    EXPECT_EQ(layer->rests, 1);
    EXPECT_EQ(routeController->routeStepIndex(), 1) << "the strip set the shown step";
    EXPECT_EQ(routeController->userStepIndex(), 0);

    // Each update moves a tenth further towards the door at y 10. The positions differ but stay on
    // the first step, so the user's step gives the strip no reason to move.
    double y = 5;
    while (sinceLift() < 9.5) {
        // The last advance is cut short to land on 9.5 s: with 8.9 s gone, it is 0.6 and not 1.
        advance(std::min(1.0, 9.5 - sinceLift()));
        deliver({5, y += 0.1});
        EXPECT_EQ(routeController->userStepIndex(), 0);
        EXPECT_EQ(control->routeStepIndex(), 1) << sinceLift() << " s after the scroll";
    }
    advance(1);
    // The clock is now past ten seconds, at about 10.5, and a new position is delivered because
    // following resumes with the next update.
    deliver({5, y += 0.1});
    settle();
    EXPECT_EQ(routeController->routeStepIndex(), 0) << "back to the user's step";
    EXPECT_EQ(control->routeStepIndex(), 0);
    EXPECT_EQ(control->collectionView()->contentOffset().x, offsetOfCard(0));
}

// A flick turns the card though it went far less than half a card; the
// same short drag held still before the lift springs back. The lift comes
// a frame or more after the last move, as a device reports it.
TEST_P(StepCards, AFlickTurnsTheCardAndAShortDragThatRestedDoesNot) {
    const struct Case {
        const char* name;
        double restBeforeLift;
        long cardsTurned;
    } cases[] = {
        {"a flick lifted a frame after its last move", ui::TouchSynthesis::StepInterval, 1},
        {"a short drag held still before the lift", 0.2, 0},
    };
    follow(kMeetingRoom, kOpenSpace);
    settle();
    // Each gesture gets a finger number of its own, so a new touch is not taken for the one
    // before.
    int finger = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases follow on from each other: the flick leaves the strip on card 1, and the
        // rested drag starts there and must leave it there.
        const long before = control->routeStepIndex();
        // 90 points the way the cards go on, at 900 points a second.
        const double way = rightToLeft() ? 15 : -15;
        window->sendTouches({{finger, ui::TouchPhase::Began, {200, 60}}});
        // Six moves of 15 points make 90, well short of the 172 that are half of a 344-point card,
        // so distance alone cannot turn it.
        for (int step = 1; step <= 6; ++step) {
            advance(ui::TouchSynthesis::StepInterval);
            window->sendTouches({{finger, ui::TouchPhase::Moved, {200 + way * step, 60}}});
        }
        advance(c.restBeforeLift);
        // The lift is at the place of the last move, so it adds time but no movement.
        window->sendTouches({{finger++, ui::TouchPhase::Ended, {200 + way * 6, 60}}});
        for (int step = 0; step < 50 && control->collectionView()->isDecelerating(); ++step) advance(0.1);
        settle();
        EXPECT_EQ(control->routeStepIndex(), before + c.cardsTurned);
        EXPECT_EQ(control->collectionView()->contentOffset().x, offsetOfCard(before + c.cardsTurned));
    }
}

// In a window as wide as a desktop's, a swipe turns the card when the
// release's speed would carry the cards past half a card, as a paging
// strip does: an ordinary swipe well short of half a card turns it, as a
// long drag and a quick flick do, however coarsely its moves are reported
// and though the lift comes a moment after the last move; a short slow
// nudge, and a swipe held still before the lift, do not. Moves come a
// frame apart unless the case says how many there are.
TEST_P(StepCards, ASwipeTurnsTheCardWhereTheReleasesSpeedWouldCarryIt) {
    const struct Case {
        const char* name;
        double distance;
        double seconds;
        int moves;
        double restBeforeLift;
        long cardsTurned;
    } cases[] = {
        {"an ordinary swipe, 400 pt in 0.5 s", 400, 0.5, 0, 0, 1},
        {"an ordinary swipe reported in four moves", 400, 0.5, 4, 0, 1},
        {"an ordinary swipe lifted 80 ms after its last move", 400, 0.5, 0, 0.08, 1},
        {"a long drag, 600 pt in 1 s", 600, 1, 0, 0, 1},
        {"a quick flick, 300 pt in 0.1 s", 300, 0.1, 0, 0, 1},
        {"a slow drag past half a card, 560 pt in 3 s", 560, 3, 0, 0, 1},
        {"a short slow nudge, 60 pt in 0.5 s", 60, 0.5, 0, 0, 0},
        {"a swipe held still before the lift", 400, 0.5, 0, 0.3, 0},
    };
    // The sizes change before the route is set, so the cards are laid out at the wide size from
    // the start.
    window->setFrame({0, 0, 1024, 720});
    screen->setFrame({0, 0, 1024, 220});
    control->setFrame({0, 0, 1024, 200});
    follow(kMeetingRoom, kOpenSpace);
    settle();
    // With insets of 23 a card is 978 wide and half of it is 489. The 400-point swipes fall short
    // of that and need their speed, while those of 560 and 600 points pass it by distance.
    ASSERT_EQ(control->layout()->itemWidth(), 1024 - 2 * OVDirectionsControl::CardInset);
    int finger = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unlike the flick test, each case starts on card 0, so the expected number of turned
        // cards is also the expected index.
        routeController->setRouteStepIndex(0, false);
        settle();
        ASSERT_EQ(control->routeStepIndex(), 0);
        // The way the cards go on.
        const double way = rightToLeft() ? 1 : -1;
        // Centres the swipe on the 1024-point window: 400 points left to right in layout run from
        // x 712 to 312, and even the longest, 600, stays inside it.
        const double start = 512 - way * c.distance / 2;
        // Without a count of its own a case moves sixty times a second, so 0.5 s gives 30 moves
        // and 0.1 s gives 6.
        const int moves = c.moves > 0 ? c.moves : static_cast<int>(std::lround(c.seconds * 60));
        // Each place is worked out from the start and not added to the last one, so the final move
        // lands on the full distance however many moves there are.
        const auto at = [&](int move) { return graphics::Point{start + way * c.distance * move / moves, 60}; };
        window->sendTouches({{finger, ui::TouchPhase::Began, at(0)}});
        for (int move = 1; move <= moves; ++move) {
            // Time passes before each move, the first included, so no move shares its moment with
            // the touch that began. In four moves the swipe still covers 100 points each 0.125 s,
            // the same 800 a second.
            advance(c.seconds / moves);
            window->sendTouches({{finger, ui::TouchPhase::Moved, at(move)}});
        }
        advance(c.restBeforeLift);
        window->sendTouches({{finger++, ui::TouchPhase::Ended, at(moves)}});
        for (int step = 0; step < 50 && control->collectionView()->isDecelerating(); ++step) advance(0.1);
        settle();
        EXPECT_EQ(control->routeStepIndex(), c.cardsTurned);
        EXPECT_EQ(control->collectionView()->contentOffset().x, offsetOfCard(c.cardsTurned));
    }
}

TEST_P(StepCards, SnapshotMidRoute) {
    follow(kMeetingRoom, kOpenSpace);
    // Stops at x 12 in the corridor, 7 of its 15.5 along, so the picture shows the second card
    // with part of its distance walked.
    walk({{kMeetingRoom}, {kMeetingDoor}, {{12, 10}}});
    settle();
    ASSERT_EQ(control->routeStepIndex(), 1);
    // Each direction has a reference picture of its own, since the cards and their overlap are
    // mirrored.
    const char* name = rightToLeft() ? "directions_control_mid_route_rtl" : "directions_control_mid_route";
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*screen), name, 8);
}

INSTANTIATE_TEST_SUITE_P(Directions, StepCards,
                         ::testing::Values(ui::UserInterfaceLayoutDirection::LeftToRight,
                                           ui::UserInterfaceLayoutDirection::RightToLeft),
                         [](const auto& info) {
                             // Gives the runs readable names; googletest accepts only letters,
                             // digits and underscores in them.
                             return info.param == ui::UserInterfaceLayoutDirection::RightToLeft ? "RightToLeft"
                                                                                                : "LeftToRight";
                         });

// A control with a route of three steps of its own, 390 points wide.
class StripOfThree : public ::testing::Test {
protected:
    // The delegate is set before the route, so it also hears of the first band height. The strip
    // needs a layout pass of its own after the control's, as that is what makes its cells.
    StripOfThree() {
        control->setDelegate(layer);
        control->setRoute(three);
        control->layoutIfNeeded();
        control->collectionView()->layoutIfNeeded();
    }
    void pump() { foundation::RunLoop::main().runPendingTasks(); }

    struct Listener : OVDirectionsControlDelegate {
        void directionsControlBannerHeightDidChange(OVDirectionsControl&) override { ++bands; }
        int bands = 0;
    };

    foundation::ManualClock::Scope clock;
    ui::Application::Scope application;
    // Each step starts where the one before it ends, and the request runs from the first point to
    // the last. The lengths 3, 4 and 5 differ, so the cards can be told apart.
    OVRoutePtr three = routeOf({step("floor-1", "0,0,10,0", 3, "Go"), step("floor-1", "10,0,10,10", 4, "Turn Right"),
                                step("floor-1", "10,10,0,10", 5, "Turn Right")},
                               sentRequest({0, 0}, {0, 10}));
    std::shared_ptr<Listener> layer = std::make_shared<Listener>();
    OVDirectionsControlPtr control = std::make_shared<OVDirectionsControl>(graphics::Rect{0, 0, 390, 200});
};

TEST_F(StripOfThree, TheStripIsAsWideAsTheControlLessItsInsets) {
    // The width is 390 less 23 at each side. The strip's height is 300 although the control is
    // only 200 high.
    EXPECT_EQ(control->collectionView()->frame(), (graphics::Rect{23, 0, 344, 300}));
    EXPECT_EQ(control->layout()->itemWidth(), 344);
    // The second card starts at 344 - 23 = 321 and is 344 + 46 = 390 wide, the full width of the
    // control. Its height is read back from the card, so only position and width are being
    // checked.
    EXPECT_EQ(control->layout()->attributesArray()[1]->frame(),
              (graphics::Rect{321, 0, 390, control->layout()->attributesArray()[1]->frame().size.height}));
    EXPECT_TRUE(control->collectionView()->isPagingEnabled());
    // Clipping would cut the cards off at the strip's edges, where they reach 23 points into the
    // insets.
    EXPECT_FALSE(control->collectionView()->clipsToBounds());
}

TEST_F(StripOfThree, TheRestingCardIsTheRoundedPage) {
    const double page = control->layout()->itemWidth();
    struct Case {
        double page;
        long index;
    };
    for (const Case& c : {Case{1.5, 2}, Case{0.49, 0}, Case{-0.3, 0}, Case{2, 2}}) {
        // The bounds are moved directly, so the strip can be held between two cards: page 1.5 is
        // an offset of 516.
        control->collectionView()->setBounds({c.page * page, 0, 344, 300});
        // The fraction is given as it is, even below 0, while the index is the nearest card: -0.3
        // stays -0.3 here but counts as card 0.
        EXPECT_DOUBLE_EQ(control->routeStepPercentage(), c.page);
        EXPECT_EQ(control->routeStepIndex(), c.index) << c.page;
    }
}

TEST_F(StripOfThree, TheSameRouteChangesNothingAndNoneTakesTheStripAway) {
    // A reference of the test's own, which lets it look at the strip after the control has dropped
    // it.
    const auto strip = control->collectionView();
    const int told = layer->bands;
    control->setRoute(three);
    EXPECT_EQ(control->collectionView(), strip);
    EXPECT_EQ(layer->bands, told);
    control->setRoute(nullptr);
    EXPECT_EQ(control->collectionView(), nullptr);
    EXPECT_EQ(control->layout(), nullptr);
    EXPECT_EQ(strip->superview(), nullptr);
    EXPECT_EQ(layer->bands, told + 1);
    EXPECT_EQ(control->bannerHeight(), 0);
}

TEST_F(StripOfThree, TouchesOutsideTheTopOfTheSafeAreaOrWhileFadedGoToTheMap) {
    // x 10 lies left of the strip's frame, which begins at 23, and 389 lies right of its end at
    // 367. The control hands such touches to the strip, so a drag can start on the edge of a card.
    EXPECT_EQ(control->hitTest({10, 10}, nullptr), control->collectionView());
    EXPECT_EQ(control->hitTest({389, 119}, nullptr), control->collectionView());
    EXPECT_EQ(control->hitTest({10, 121}, nullptr), nullptr) << "below the top 120 points";
    // An alpha of 0.01 already counts as faded out; 0.02 is the nearest value tried that takes
    // touches again.
    control->setAlpha(0.01);
    EXPECT_EQ(control->hitTest({10, 10}, nullptr), nullptr);
    control->setAlpha(0.02);
    EXPECT_EQ(control->hitTest({10, 10}, nullptr), control->collectionView());
}

TEST_F(StripOfThree, ScrollingToAStepWaitsForTheNextTurnAndANewFrameKeepsTheCard) {
    control->setRouteStepIndex(2);
    EXPECT_EQ(control->routeStepIndex(), 0) << "not yet";
    pump();
    EXPECT_EQ(control->routeStepIndex(), 2);
    EXPECT_EQ(control->pageControl()->currentPage(), 2);
    // An index past the end goes to the last card and a negative one to the first, so 7 gives 2
    // and -1 gives 0.
    for (long outside : {7L, -1L}) {
        control->setRouteStepIndex(outside);
        pump();
        EXPECT_EQ(control->routeStepIndex(), outside < 0 ? 0 : 2) << outside;
    }
    // The current page dot is the card shown, on every card: the last one
    // alone would hide a dot one page off, which the control clamps.
    for (long index : {0L, 1L, 2L, 1L}) {
        control->setRouteStepIndex(index);
        pump();
        EXPECT_EQ(control->routeStepIndex(), index);
        EXPECT_EQ(control->pageControl()->currentPage(), index) << "the dot of card " << index;
    }
    control->setRouteStepIndex(2);
    pump();

    // The page shrinks from 344 to 320 - 46 = 274, so the third card moves from offset 688 to 548.
    // An offset left as it was would no longer rest on it.
    control->setFrame({0, 0, 320, 200});
    control->layoutIfNeeded();
    control->collectionView()->layoutIfNeeded();
    // The scroll back to the card may be queued and animated, hence a pump to start it, half a
    // second of clock time and a second pump for what remains.
    pump();
    clock->advance(0.5);
    pump();
    EXPECT_EQ(control->layout()->itemWidth(), 274);
    EXPECT_EQ(control->collectionView()->contentOffset().x, 2 * 274) << "still on the third card";
}

TEST_F(StripOfThree, TheUsersCardShowsTheProgressAndTheOthersTheirLength) {
    control->collectionView()->setFrame({23, 0, 344, 300});
    control->setUserStepIndex(0, 0.5);
    const auto first = std::dynamic_pointer_cast<OVDirectionsSlide>(
        control->collectionView()->cellForItemAtIndexPath(ui::IndexPath::forItem(0, 0)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->stepPercentage(), 0.5);
    // When the user goes on, the card left behind must return to 0, so that it shows its full
    // length again. The same cell is looked at before and after, so it has to be updated in place.
    control->setUserStepIndex(1, 0.2);
    EXPECT_EQ(first->stepPercentage(), 0) << "no longer the user's";
    EXPECT_EQ(control->userStepIndex(), 1);
    EXPECT_EQ(control->userStepPercentage(), 0.2);
}

} // namespace
