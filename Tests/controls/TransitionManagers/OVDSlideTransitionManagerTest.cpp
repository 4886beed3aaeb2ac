/*
 * Runs a slide transition manager through presentations, dismissals and synthetic touches, and
 * checks what the screen shows at chosen moments of a manual clock. The fixture first wires the
 * manager to the two controllers; after that, a controller call or a gesture starts each
 * transition, and the tests read the shown frames, the overlay and the appearance log. The manager
 * carries state from one transition to the next: its presenting flag turns over when a transition
 * completes and keeps its value when one is cancelled. The loops depend on this, since they run
 * several transitions on one manager.
 */
#include "controls/TransitionManagers/OVDSlideTransitionManager.h"

#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "Tests/controls/TransitionManagers/TransitionScene.h"

#include <cmath>
#include <limits>

using graphics::Rect;
using uitest::Log;

namespace {

class SlideTransition : public transitiontests::TransitionScene {
protected:
    // The base class has built the window and both controllers before this body runs, and the
    // manager member is initialised by then too, so the wiring gets complete objects.
    SlideTransition() { manager->wireToControllers(presented, root); }

    ui::ViewPtr panel() { return presented->view(); }
    // Waits out the 0.3 seconds of the presentation, then empties the log so that a test sees only
    // the callbacks of its own transition.
    void presentNow() {
        root->presentViewController(presented, true, nullptr);
        advance(0.3);
        log.clear();
    }

    std::shared_ptr<OVDSlideTransitionManager> manager = OVDSlideTransitionManager::create();
    ui::TouchSynthesis touches{window};
};

TEST_F(SlideTransition, SettersClampTheirValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double width, expectedWidth, fade, expectedFade, duration, expectedDuration;
    };
    // Width is held between 1 and the window's 375, fade between 0 and 1, and duration only from
    // below, so 2 stays 2. NaN ends at each lower limit; a stored NaN would fail the comparisons,
    // as it equals nothing.
    for (const Case c : {Case{500, 375, 1.5, 1, -1, 0}, Case{0, 1, -1, 0, nan, 0}, Case{-20, 1, nan, 0, 0.5, 0.5},
                         Case{nan, 1, 0.4, 0.4, 2, 2}}) {
        SCOPED_TRACE(c.width);
        manager->setPresentedViewWidth(c.width);
        manager->setFadeAlpha(c.fade);
        manager->setPresentDuration(c.duration);
        manager->setDismissDuration(c.duration);
        EXPECT_EQ(manager->presentedViewWidth(), c.expectedWidth);
        EXPECT_EQ(manager->fadeAlpha(), c.expectedFade);
        EXPECT_EQ(manager->presentDuration(), c.expectedDuration);
        EXPECT_EQ(manager->dismissDuration(), c.expectedDuration);
    }
    EXPECT_EQ(manager->edgeGesture()->edges(), unsigned(ui::RectEdgeLeft));
    manager->setTransitionDirection(1);
    EXPECT_EQ(manager->edgeGesture()->edges(), unsigned(ui::RectEdgeRight));
    // A direction of 7 leaves the gesture on the right edge that direction 1 chose.
    manager->setTransitionDirection(7);
    EXPECT_EQ(manager->edgeGesture()->edges(), unsigned(ui::RectEdgeRight));
    EXPECT_EQ(manager->completionSpeed(), 0.999);
}

TEST_F(SlideTransition, DisablingThePanTakesTheEdgeGestureOff) {
    const auto& gestures = root->view()->gestureRecognizers();
    EXPECT_EQ(gestures.size(), 1u);
    manager->setDisablePan(true);
    EXPECT_TRUE(root->view()->gestureRecognizers().empty());
    manager->setDisablePan(false);
    EXPECT_EQ(root->view()->gestureRecognizers().size(), 1u);
    EXPECT_EQ(presented->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
}

TEST_F(SlideTransition, PresentsAndDismissesFromEitherEdge) {
    struct Case {
        long direction;
        double offScreenX, onScreenX, shadowX;
    };
    // The panel is 267 wide. From the left it starts at -267 and rests at 0; from the right it
    // starts at 375 and rests at 375 - 267 = 108. The shadow falls towards the uncovered part of
    // the screen, hence the change of sign.
    for (const Case c : {Case{0, -267, 0, 5}, Case{1, 375, 108, -5}}) {
        SCOPED_TRACE(c.direction);
        manager->setTransitionDirection(c.direction);
        root->presentViewController(presented, true, nullptr);
        EXPECT_EQ(shownFrame(*panel()), (Rect{c.offScreenX, 0, 267, 667}));
        EXPECT_EQ(panel()->layer()->shadowOffset(), (graphics::Size{c.shadowX, 0}));
        EXPECT_EQ(panel()->layer()->shadowRadius(), 5);
        advance(0.15);
        const double midX = shownFrame(*panel()).origin.x;
        // Measures the distance from the start, so one check serves both directions: the left
        // panel must be right of -133.5, the right one left of 241.5.
        EXPECT_GT(std::abs(midX - c.offScreenX), 267 / 2.0) << "ease-out: past half way at half time";
        if (c.direction == 0) {
            EXPECT_SNAPSHOT(*render(), "slide_mid_presentation", 8);
        }
        advance(0.15);
        EXPECT_EQ(log, (Log{"presented viewWillAppear (animated)", "presented viewDidAppear (animated)"}));
        EXPECT_EQ(shownFrame(*panel()), (Rect{c.onScreenX, 0, 267, 667}));
        // This pointer keeps the overlay alive after the manager lets go of it, so its superview
        // can still be checked after the dismissal.
        const auto overlay = manager->overlayView();
        ASSERT_NE(overlay, nullptr);
        EXPECT_NEAR(overlay->alpha(), 0.3, 1e-9);
        EXPECT_EQ(overlay->gestureRecognizers().size(), 2u);
        EXPECT_TRUE(overlay->isAccessibilityElement());
        EXPECT_EQ(overlay->accessibilityLabel(), "Close");
        EXPECT_FALSE(manager->isPresenting());

        // A tap on the overlay dismisses over the dismissal's duration.
        log.clear();
        // Each point lies clear of the panel: 330 is beyond the left panel's edge at 267, and 40
        // is before the right panel's edge at 108.
        touches.tap({c.direction == 0 ? 330.0 : 40.0, 300});
        advance(0.29);
        EXPECT_EQ(root->presentedViewController(), presented);
        advance(0.01);
        EXPECT_EQ(log, (Log{"presented viewWillDisappear (animated)", "presented viewDidDisappear (animated)"}));
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(panel()->window(), nullptr);
        EXPECT_EQ(overlay->superview(), nullptr);
        EXPECT_EQ(manager->overlayView(), nullptr);
        // The flag is back to presenting, which the next direction in the loop needs.
        EXPECT_TRUE(manager->isPresenting());
        EXPECT_EQ(window->subviews(), (std::vector<ui::ViewPtr>{root->view()}));
        log.clear();
    }
}

// A pan from the screen's edge drives the presentation: released past half
// the panel's width it finishes, else it is cancelled and leaves nothing
// behind.
TEST_F(SlideTransition, EdgePanPresentsInteractively) {
    struct Case {
        double distance;
        bool finishes;
    };
    // Half the width is 133.5, so 120 falls short and 150 passes. The cancelled pan goes first
    // because it leaves the screen as it found it; a finished one leaves the panel up.
    for (const Case c : {Case{120, false}, Case{150, true}}) {
        SCOPED_TRACE(c.distance);
        touches.drag({4, 300}, {4 + c.distance, 300}, 600);
        // Read before the clock moves on: the decision is made when the finger lifts, while the
        // rest of the animation has still to run.
        EXPECT_EQ(manager->shouldFinish(), c.finishes);
        EXPECT_FALSE(manager->hasStarted());
        advance(0.5);
        if (c.finishes) {
            EXPECT_EQ(log, (Log{"presented viewWillAppear (animated)", "presented viewDidAppear (animated)"}));
            EXPECT_EQ(root->presentedViewController(), presented);
            EXPECT_EQ(shownFrame(*panel()), (Rect{0, 0, 267, 667}));
            ASSERT_NE(manager->overlayView(), nullptr);
            EXPECT_EQ(manager->overlayView()->gestureRecognizers().size(), 2u);
            EXPECT_FALSE(manager->isPresenting());
        } else {
            // A cancelled presentation gets no viewDidAppear: the disappearing pair follows the
            // first callback directly.
            EXPECT_EQ(log, (Log{"presented viewWillAppear (animated)", "presented viewWillDisappear (animated)",
                                "presented viewDidDisappear (animated)"}));
            EXPECT_EQ(root->presentedViewController(), nullptr);
            EXPECT_EQ(panel()->window(), nullptr);
            EXPECT_EQ(panel()->frame(), (Rect{-267, 0, 267, 667})) << "the panel is back where it started";
            EXPECT_EQ(manager->overlayView(), nullptr);
            EXPECT_TRUE(manager->isPresenting());
            EXPECT_EQ(window->subviews(), (std::vector<ui::ViewPtr>{root->view()}));
        }
        log.clear();
    }
}

TEST_F(SlideTransition, PanningTheOverlayDismissesInteractively) {
    presentNow();
    const auto overlay = manager->overlayView();

    // Half way through a short pan the panel follows the finger.
    touches.drag({330, 300}, {270, 300}, 600);
    // The pan covers 60 of 267 points, about 0.22, which is under half.
    EXPECT_FALSE(manager->shouldFinish());
    advance(0.5);
    EXPECT_EQ(log, (Log{"presented viewWillDisappear (animated)", "presented viewWillAppear (animated)",
                        "presented viewDidAppear (animated)"}));
    EXPECT_EQ(root->presentedViewController(), presented);
    EXPECT_EQ(panel()->frame(), (Rect{0, 0, 267, 667}));
    EXPECT_NEAR(overlay->alpha(), 0.3, 1e-9) << "a cancelled dismissal leaves the overlay as it was";
    // The same overlay object stays in use, so the second pan below can start on it.
    EXPECT_EQ(manager->overlayView(), overlay);

    log.clear();
    // Now 200 of 267 points, about 0.75, so the dismissal goes through.
    touches.drag({330, 300}, {130, 300}, 600);
    EXPECT_TRUE(manager->shouldFinish());
    advance(0.5);
    EXPECT_EQ(log, (Log{"presented viewWillDisappear (animated)", "presented viewDidDisappear (animated)"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_TRUE(manager->isPresenting());
}

TEST_F(SlideTransition, ProgressIsTheDistanceEitherWayOverTheWidth) {
    struct Case {
        double dx, progress;
    };
    presentNow();
    // The sign of the movement is dropped and the result stops at 1: -200 gives 200 / 267, and
    // 400, wider than the panel, gives 1.
    for (const Case c : {Case{134, 134 / 267.0}, Case{-200, 200 / 267.0}, Case{400, 1}}) {
        SCOPED_TRACE(c.dx);
        const auto pan = std::make_shared<ui::PanGestureRecognizer>();
        pan->setTranslation({c.dx, 0}, nullptr);
        EXPECT_DOUBLE_EQ(manager->calculateProgress(*pan), c.progress);
    }
}

} // namespace
